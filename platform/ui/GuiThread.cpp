/*
 * Lets any thread run a function on the GUI thread and block for its int result. One mutex guards
 * the shut-down flag and each pending call's result, and one condition variable wakes every waiter
 * when a call finishes or when calls are shut down.
 */
#include "platform/ui/GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_shutDown = false;

// Shared by the waiting caller and the queued lambda, so it outlives whichever of them finishes
// first.
struct PendingCall {
    bool done = false;
    int result = 0;
};

} // namespace

bool IsGuiThread() {
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

int RunOnGuiThread(const std::function<int()>& fn, int resultIfShutDown) {
    if (IsGuiThread())
        return fn();
    auto* app = QCoreApplication::instance();
    if (app == nullptr)
        return resultIfShutDown;

    auto call = std::make_shared<PendingCall>();
    {
        std::lock_guard lock(g_mutex);
        if (g_shutDown)
            return resultIfShutDown;
    }
    QMetaObject::invokeMethod(
        app,
        [call, fn] {
            {
                std::lock_guard lock(g_mutex);
                // Re-checked here so that a call queued before shut-down does not run after it.
                if (g_shutDown)
                    return;
            }
            const int result = fn();
            std::lock_guard lock(g_mutex);
            call->result = result;
            call->done = true;
            g_changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [&] { return call->done || g_shutDown; });
    return call->done ? call->result : resultIfShutDown;
}

void ShutDownGuiCalls() {
    std::lock_guard lock(g_mutex);
    g_shutDown = true;
    g_changed.notify_all();
}

void ResumeGuiCalls() {
    std::lock_guard lock(g_mutex);
    g_shutDown = false;
}

} // namespace platform
