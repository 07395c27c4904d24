#include "platform/ProgramPath.h"

#include <filesystem>
#include <system_error>

namespace platform {

QString ProgramFilePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return QString::fromStdString(path.string());
}

} // namespace platform
