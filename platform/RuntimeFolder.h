#pragma once

namespace platform {

// Before the application object exists: when the session names no runtime folder (XDG_RUNTIME_DIR, as
// under a plain terminal or a service), use a private one in /tmp, as the desktop libraries would,
// without their warning on standard error.
void PrepareRuntimeFolder();

} // namespace platform
