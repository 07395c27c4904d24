#pragma once

#include <functional>

namespace platform {

bool IsGuiThread();

// Runs fn on the GUI thread and waits for its result; on the GUI thread itself it runs at once.
// Once the GUI calls are shut down (the window is gone) it returns resultIfShutDown without waiting.
int RunOnGuiThread(const std::function<int()>& fn, int resultIfShutDown);

// Shut down: wakes every waiting caller and makes later calls return at once. ResumeGuiCalls undoes it
// (a new main window in the same process, as in tests).
void ShutDownGuiCalls();
void ResumeGuiCalls();

} // namespace platform
