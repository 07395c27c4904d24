#pragma once

#include <functional>

namespace platform {

// Starts a worker thread at once with normal priority and the default stack size. The thread runs
// detached; its function's result is the thread's exit code. Returns false when no thread could start.
bool BeginThread(std::function<unsigned()> entry);

// Number of worker threads started by BeginThread that have not returned yet.
int RunningWorkerThreads();

// Blocks until every worker thread has returned (used at a normal end and by tests).
void WaitForWorkerThreads();

} // namespace platform
