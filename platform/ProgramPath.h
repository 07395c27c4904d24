#pragma once

#include <QString>

namespace platform {

// Full path of the running program file; empty when the platform cannot tell.
QString ProgramFilePath();

} // namespace platform
