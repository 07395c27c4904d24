/*
 * Lets the worker thread hand two progress records to the window thread. The worker edits a record
 * under m_mutex and posts a message; the window copies it with TakeFileStep or TakeByteProgress,
 * which clears its acknowledge flag and notifies m_taken. A set acknowledge flag marks a post in
 * flight, so further unwaited posts fold into it. Waited posts block on m_taken until the record
 * is taken or CancelWaits runs. The transfer callbacks at the end turn byte counts into these
 * records.
 */
#include "core/ProgressRecords.h"

#include "core/JobMessages.h"
#include "core/UpdateJob.h"

#include <cmath>
#include <limits>

// A function-local static, built on first use and shared by the worker and the window.
CProgressRecords& ProgressRecords() {
    static CProgressRecords records;
    return records;
}

bool CProgressRecords::PostAndWait(IJobHost& window, unsigned message, bool& acknowledge, bool wait,
                                   std::unique_lock<std::mutex>& lock) {
    // A post still on its way brings the window the record as it is when taken: no second one.
    if (!wait && acknowledge)
        return true;
    // The flag is set before unlocking, so a concurrent unwaited post sees one in flight and does
    // not post again.
    acknowledge = true;
    // The lock is released across the post so that the window can take the record under the same
    // mutex meanwhile.
    lock.unlock();
    const bool posted = window.PostMessage(message);
    lock.lock();
    // A window that no longer exists takes nothing: do not wait for it.
    if (!posted)
        acknowledge = false;
    else if (wait)
        m_taken.wait(lock, [&] { return !acknowledge || m_cancelled; });
    return posted;
}

void CProgressRecords::ReplaceStatus(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_fileStep.statusText = text;
    m_fileStep.replaceStatus = true;
}

void CProgressRecords::AppendStatus(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_fileStep.statusText += text;
}

bool CProgressRecords::PostFileStep(IJobHost& window, bool wait) {
    std::unique_lock lock(m_mutex);
    return PostAndWait(window, WM_APP_FILE_STEP, m_fileStep.acknowledge, wait, lock);
}

bool CProgressRecords::PostByteProgress(IJobHost& window, bool wait) {
    std::unique_lock lock(m_mutex);
    return PostAndWait(window, WM_APP_BYTE_PROGRESS, m_byteProgress.acknowledge, wait, lock);
}

void CProgressRecords::WaitForFileStepTaken() {
    std::unique_lock lock(m_mutex);
    m_taken.wait(lock, [&] { return !m_fileStep.acknowledge || m_cancelled; });
}

// Percentages only rise: with 40 stored, 40 returns false, while 55 is stored and posted.
bool CProgressRecords::PostHigherPercent(IJobHost& window, std::uint32_t percent) {
    std::unique_lock lock(m_mutex);
    if (percent <= m_byteProgress.percent)
        return false;
    m_byteProgress.percent = percent;
    PostAndWait(window, WM_APP_BYTE_PROGRESS, m_byteProgress.acknowledge, false, lock);
    return true;
}

FileStepRecord CProgressRecords::TakeFileStep() {
    std::lock_guard lock(m_mutex);
    FileStepRecord copy = m_fileStep;
    m_fileStep.acknowledge = false;
    // Clearing the taken text makes the next AppendStatus start the window's next increment.
    m_fileStep.statusText.clear();
    m_fileStep.replaceStatus = false;
    m_taken.notify_all();
    return copy;
}

ByteProgressRecord CProgressRecords::TakeByteProgress() {
    std::lock_guard lock(m_mutex);
    ByteProgressRecord copy = m_byteProgress;
    m_byteProgress.acknowledge = false;
    m_taken.notify_all();
    return copy;
}

void CProgressRecords::CancelWaits() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_taken.notify_all();
}

// No notify is needed here, because nothing waits for this flag to clear.
void CProgressRecords::ResumeWaits() {
    std::lock_guard lock(m_mutex);
    m_cancelled = false;
}

FileStepRecord CProgressRecords::FileStep() const {
    std::lock_guard lock(m_mutex);
    return m_fileStep;
}

ByteProgressRecord CProgressRecords::ByteProgress() const {
    std::lock_guard lock(m_mutex);
    return m_byteProgress;
}

int ReportByteProgress(void* data, double, double downloadNow, double, double) {
    auto& job = *static_cast<UpdateJob*>(data);
    const std::uint32_t total = ProgressRecords().ByteProgress().totalBytes;
    if (total == 0)
        return 0; // the request that closes the file loop has no file to show
    // Example: 512000 of 2048000 bytes gives 25. Truncation keeps 99.9 from showing as 100.
    const double percent = std::trunc(downloadNow / static_cast<double>(total) * 100.0);
    const auto clamped = percent >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
                             ? std::numeric_limits<std::uint32_t>::max()
                             : static_cast<std::uint32_t>(std::max(percent, 0.0));
    ProgressRecords().PostHigherPercent(*job.window, clamped);
    return 0;
}

int ReportClientProgress(void* data, double downloadTotal, double downloadNow, double, double) {
    auto& job = *static_cast<UpdateJob*>(data);
    auto kilobytes = [](double bytes) {
        // The negated test also rejects NaN, and 9.0e18 stays below the long long limit. Example:
        // 2048000 bytes give 2000.
        if (!(bytes >= 0.0) || bytes >= 9.0e18)
            return 0;
        return static_cast<int>(static_cast<long long>(bytes) / 1024);
    };
    ProgressRecords().EditFileStep([&](FileStepRecord& record) {
        record.filesTotal = kilobytes(downloadTotal);
        record.filesDone = kilobytes(downloadNow);
    });
    ProgressRecords().PostFileStep(*job.window, false);
    return 0;
}
