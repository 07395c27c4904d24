#pragma once

#include "core/JobHost.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct FileStepRecord {
    // Status log text the window has not taken yet: it replaces the log when replaceStatus is set and
    // goes after what the log shows otherwise, so that a step costs the window the new text only.
    QString statusText;
    bool replaceStatus = false;
    int filesDone = 0;  // files handled; kilobytes received during the client and manual downloads
    int filesTotal = 0; // entries in the list; kilobytes expected during those downloads
    bool acknowledge = false;
};

struct ByteProgressRecord {
    QString fileName;
    std::uint32_t totalBytes = 0; // expected size of the file; 0: no byte progress to show
    std::uint32_t percent = 0;    // the last percentage handed over
    bool acknowledge = false;
};

// The two records that the worker writes and the window reads, under one lock. A waited-for post
// blocks the worker until the window has copied the record, never longer than the window exists.
class CProgressRecords {
public:
    // Worker side.
    template <class Edit> void EditFileStep(Edit edit) {
        std::lock_guard lock(m_mutex);
        edit(m_fileStep);
    }
    template <class Edit> void EditByteProgress(Edit edit) {
        std::lock_guard lock(m_mutex);
        edit(m_byteProgress);
    }
    // The status log: replaced (a job's start) or added to (every line after it).
    void ReplaceStatus(const QString& text);
    void AppendStatus(const QString& text);
    // Both return whether the window got the message. Without waiting, a post still on its way is not
    // repeated: the window takes the record as it is by then (the status text accumulates).
    bool PostFileStep(IJobHost& window, bool wait);
    bool PostByteProgress(IJobHost& window, bool wait);
    // Waits until the window has taken the file step posted before (or no longer exists).
    void WaitForFileStepTaken();
    // Raises the percentage to percent when it is higher and posts it unless a post is still on its way
    // (the window then shows the newest percentage); never waits. False when it is not higher.
    bool PostHigherPercent(IJobHost& window, std::uint32_t percent);

    // Window side: copy the record, clear its acknowledgement flag (and the status text taken) and
    // wake the worker.
    FileStepRecord TakeFileStep();
    ByteProgressRecord TakeByteProgress();

    // The window is gone: no worker waits for it any more. Resume when a new window exists.
    void CancelWaits();
    void ResumeWaits();

    FileStepRecord FileStep() const;
    ByteProgressRecord ByteProgress() const;

private:
    bool PostAndWait(IJobHost& window, unsigned message, bool& acknowledge, bool wait,
                     std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_taken;
    FileStepRecord m_fileStep;
    ByteProgressRecord m_byteProgress;
    bool m_cancelled = false;
};

// The process-wide records.
CProgressRecords& ProgressRecords();

// Transfer progress callbacks in the form of the HTTP library's progress function; data is the
// UpdateJob. Both return 0, so they never abort a transfer.
int ReportByteProgress(void* job, double downloadTotal, double downloadNow, double uploadTotal, double uploadNow);
int ReportClientProgress(void* job, double downloadTotal, double downloadNow, double uploadTotal, double uploadNow);
