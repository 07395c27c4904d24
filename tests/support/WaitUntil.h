#pragma once

#include <functional>

// Runs the GUI thread's events until the condition holds; false after timeoutMs without it.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
