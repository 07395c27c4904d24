#pragma once

namespace platform {

// Before the application object exists: choose Qt's offscreen platform when no display is reachable
// and no platform was asked for, so that the tool runs unattended from a script.
void PrepareHeadlessIfNoDisplay();

// True when no user can see or answer a window: message boxes go to standard error and answer with
// their default button; modal dialogs other than the main window end as cancelled.
bool IsHeadless();

// Tests under the offscreen platform drive dialogs themselves and switch the headless answers off.
void SetHeadlessOverride(bool headless);
void ClearHeadlessOverride();

} // namespace platform
