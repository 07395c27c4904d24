/*
 * Counts detached worker threads under one mutex, so callers can ask how many still run and block
 * until none do. BeginThread raises the count before starting the thread. A waiter therefore never
 * sees zero while a thread is starting. Each thread lowers the count after its function returns
 * and wakes the waiters when it reaches zero.
 */
#include "platform/WorkerThread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

std::mutex g_mutex;
std::condition_variable g_allDone;
int g_running = 0;

} // namespace

bool BeginThread(std::function<unsigned()> entry) {
    {
        std::lock_guard lock(g_mutex);
        ++g_running;
    }
    try {
        std::thread([entry = std::move(entry)] {
            entry();
            std::lock_guard lock(g_mutex);
            if (--g_running == 0)
                g_allDone.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(g_mutex);
        --g_running;
        return false;
    }
    return true;
}

int RunningWorkerThreads() {
    std::lock_guard lock(g_mutex);
    return g_running;
}

void WaitForWorkerThreads() {
    std::unique_lock lock(g_mutex);
    g_allDone.wait(lock, [] { return g_running == 0; });
}

} // namespace platform
