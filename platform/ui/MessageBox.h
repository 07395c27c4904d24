#pragma once

#include "platform/WinTypes.h"

#include <QString>

#include <functional>

namespace platform {

// The caption of every message box.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Shows a modal message box with the application's title as caption and waits for the answer
// (IDOK, IDYES or IDNO). Callable from any thread: a worker waits while the GUI thread shows it.
// Headless: written to standard error as "caption: text" and answered with the default button.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);

// Test seam: when set, every box goes to the hook (on the calling thread) instead of the screen.
using MessageBoxHook = std::function<int(const QString& caption, const QString& text, unsigned type)>;
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace platform
