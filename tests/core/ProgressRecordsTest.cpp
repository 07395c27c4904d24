/*
 * Tests ProgressRecords, a process-wide pair of records (byte progress and file step) that a
 * worker running an UpdateJob fills and announces by posting a message to the job's window. The
 * window takes a record when it handles the post, and only then may the next post go out. A worker
 * that must wait for that take can be released by CancelWaits. RecordingHost plays the window: it
 * logs each post and, when autoTake is set, takes the byte-progress record at once, as a window
 * would on receipt. Because the records are shared, tests take whatever they leave pending.
 */
#include "core/ProgressRecords.h"
#include "core/JobMessages.h"
#include "core/UpdateJob.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A window that records posts; it takes a byte-progress record only when the test says so.
class RecordingHost : public IJobHost {
public:
    // When false, the byte-progress record stays untaken, so the one-post-at-a-time rule becomes
    // visible.
    bool autoTake = true;
    // When false, PostMessage fails as it would for a destroyed window.
    bool alive = true;

    bool PostMessage(unsigned message, quintptr, qintptr) override {
        // The cancel test posts from a worker thread while the main thread waits on changed, so
        // every access is locked.
        std::lock_guard lock(mutex);
        if (!alive)
            return false;
        posts.push_back(message);
        if (message == WM_APP_BYTE_PROGRESS)
            percents.push_back(ProgressRecords().ByteProgress().percent);
        changed.notify_all();
        if (autoTake && message == WM_APP_BYTE_PROGRESS)
            ProgressRecords().TakeByteProgress();
        return true;
    }
    int MessageBox(const QString&, unsigned) override { return IDOK; }
    void ShowControl(int, bool) override {}
    int RunAgreementDialog() override { return IDCANCEL; }
    int RunRegistrationDialog(CHttpRequest&, int&) override { return IDCANCEL; }
    bool RunSaveDialog(const QString&, QString&) override { return false; }
    bool OpenDocument(const QString&) override { return true; }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<unsigned> posts;
    std::vector<std::uint32_t> percents;
};

UpdateJob JobFor(const std::shared_ptr<RecordingHost>& host) {
    UpdateJob job;
    job.window = host;
    return job;
}

// Starts a new file by resetting the byte record; a total of 0 means the size is unknown.
void StartFile(std::uint32_t totalBytes) {
    ProgressRecords().EditByteProgress([&](ByteProgressRecord& record) {
        record.totalBytes = totalBytes;
        record.percent = 0;
    });
}

TEST(ProgressRecordsTest, ByteProgressPostsOnlyStrictlyIncreasingPercentages) {
    auto host = std::make_shared<RecordingHost>();
    UpdateJob job = JobFor(host);
    StartFile(1000);
    // The percentage is received*100/total, truncated, and is posted only when it rises above the
    // last one. With a total of 1000: 0, 5 and 9 give 0; 10 gives 1 and is posted; a repeated 10
    // and 19 stay at 1; 20 posts 2.
    for (double received : {0.0, 5.0, 9.0, 10.0, 10.0, 19.0, 20.0, 1002.0, 500.0})
        EXPECT_EQ(ReportByteProgress(&job, 0, received, 0, 0), 0);
    // 1002 bytes received (the two marker bytes included) of 1000 show 100, never a step back to 50.
    EXPECT_EQ(host->percents, (std::vector<std::uint32_t>{1, 2, 100}));
}

TEST(ProgressRecordsTest, ByteProgressWithoutATotalPostsNothing) {
    auto host = std::make_shared<RecordingHost>();
    UpdateJob job = JobFor(host);
    StartFile(0);
    // Without a total no percentage can be computed, so nothing is posted.
    ReportByteProgress(&job, 0, 5000, 0, 0);
    EXPECT_TRUE(host->posts.empty());
}

TEST(ProgressRecordsTest, ByteProgressNeverWaitsAndPostsOnceUntilTaken) {
    auto host = std::make_shared<RecordingHost>();
    host->autoTake = false;
    UpdateJob job = JobFor(host);
    StartFile(100);
    for (double received : {10.0, 20.0, 30.0})
        ReportByteProgress(&job, 0, received, 0, 0); // returns at once: nobody takes the record
    EXPECT_EQ(host->posts, std::vector<unsigned>{WM_APP_BYTE_PROGRESS}) << "one post on its way at a time";
    EXPECT_EQ(ProgressRecords().TakeByteProgress().percent, 30u) << "the window shows the newest percentage";
    // Once the window has taken the record, the next report posts again.
    ReportByteProgress(&job, 0, 40, 0, 0);
    EXPECT_EQ(host->posts.size(), 2u);
    // Clears the pending record so later tests start with nothing untaken.
    ProgressRecords().TakeByteProgress();
}

TEST(ProgressRecordsTest, StatusTextGoesToTheWindowOncePieceByPiece) {
    // Empties whatever earlier tests left in the shared file-step record.
    ProgressRecords().TakeFileStep();
    // ReplaceStatus discards the text appended before it and sets the flag that tells the window
    // to replace its status rather than append to it.
    ProgressRecords().AppendStatus(QStringLiteral("lost"));
    ProgressRecords().ReplaceStatus(QStringLiteral("A"));
    ProgressRecords().AppendStatus(QStringLiteral("B"));
    FileStepRecord step = ProgressRecords().TakeFileStep();
    EXPECT_EQ(step.statusText, u"AB");
    EXPECT_TRUE(step.replaceStatus);
    // After a take the text starts empty and the replace flag is cleared.
    ProgressRecords().AppendStatus(QStringLiteral("C"));
    step = ProgressRecords().TakeFileStep();
    EXPECT_EQ(step.statusText, u"C") << "only what the window has not taken yet";
    EXPECT_FALSE(step.replaceStatus);
}

TEST(ProgressRecordsTest, NoWaitForAWindowThatIsGone) {
    auto host = std::make_shared<RecordingHost>();
    host->autoTake = false;
    host->alive = false;
    UpdateJob job = JobFor(host);
    ProgressRecords().PostFileStep(*host, true); // returns: the post failed
    StartFile(100);
    // Byte progress returns as well, although nothing will ever take the record.
    ReportByteProgress(&job, 0, 50, 0, 0);
    SUCCEED();
}

TEST(ProgressRecordsTest, CancelledWaitsReleaseABlockedWorker) {
    auto host = std::make_shared<RecordingHost>();
    host->autoTake = false;
    // With wait set to true, PostFileStep blocks after posting until the record is taken or waits
    // are cancelled.
    std::thread worker([&] { ProgressRecords().PostFileStep(*host, true); });
    {
        std::unique_lock lock(host->mutex);
        // Waiting until the post is logged makes the cancel land while the worker is blocked, not
        // before it posts.
        host->changed.wait(lock, [&] { return !host->posts.empty(); });
    }
    ProgressRecords().CancelWaits(); // the window was destroyed without taking the record
    worker.join();
    // Restores waiting so that later posts block again.
    ProgressRecords().ResumeWaits();
}

TEST(ProgressRecordsTest, ClientProgressCountsKilobytesWithoutWaiting) {
    auto host = std::make_shared<RecordingHost>();
    host->autoTake = false;
    UpdateJob job = JobFor(host);
    // Both byte counts are divided by 1024 with truncation: 11263 gives 10 files in total and 2047
    // gives 1 done. The call posts once and returns 0 without waiting for a take.
    EXPECT_EQ(ReportClientProgress(&job, 10 * 1024 + 1023, 2047, 0, 0), 0);
    const FileStepRecord step = ProgressRecords().FileStep();
    EXPECT_EQ(step.filesTotal, 10);
    EXPECT_EQ(step.filesDone, 1);
    EXPECT_EQ(host->posts, std::vector<unsigned>{WM_APP_FILE_STEP});
}

} // namespace
