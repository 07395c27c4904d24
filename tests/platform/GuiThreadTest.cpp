/*
 * Tests that a call made through RunOnGuiThread from a worker runs on the GUI thread and hands its
 * value back, and that ShutDownGuiCalls frees a waiting worker with the fallback instead. The test
 * thread is the GUI thread here: a call made from it runs at once. The second test ends with
 * ResumeGuiCalls so that later tests can make calls again.
 */
#include "platform/ui/GuiThread.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

TEST(GuiThreadTest, WorkerGetsTheResultComputedOnTheGuiThread) {
    std::atomic<int> result = 0;
    std::atomic<bool> onGuiThread = false;
    std::thread worker([&] {
        result = RunOnGuiThread(
            [&] {
                onGuiThread = IsGuiThread();
                return 7;
            },
            -1);
    });
    // The wait comes before join because the test thread is the GUI thread and has to serve the
    // worker's call; the result starts at 0, which is neither 7 nor the fallback -1.
    ASSERT_TRUE(WaitUntil([&] { return result != 0; }));
    worker.join();
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(onGuiThread);
}

TEST(GuiThreadTest, ShutDownReleasesAWaitingWorkerWithTheFallback) {
    std::atomic<int> result = 0;
    std::thread worker([&] { result = RunOnGuiThread([] { return 7; }, -1); });
    // The GUI thread never runs the call: the shutdown alone must free the worker.
    ShutDownGuiCalls();
    worker.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(RunOnGuiThread([] { return 7; }, -1), 7) << "on the GUI thread itself the call runs at once";
    ResumeGuiCalls();
}
