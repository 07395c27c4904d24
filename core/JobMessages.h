#pragma once

#include "platform/WinTypes.h"

// Private messages that workers post to the main window.
constexpr unsigned WM_APP_JOB_DONE = WM_USER + 1;      // a worker has returned: enable the controls
constexpr unsigned WM_APP_FILE_STEP = WM_USER + 2;     // show the file step record
constexpr unsigned WM_APP_RESTART = WM_USER + 3;       // wParam 1: start the new client first; 0: just end
constexpr unsigned WM_APP_BYTE_PROGRESS = WM_USER + 4; // show the byte progress record
