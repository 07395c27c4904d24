/*
 * Finds the running program's path, names the client file, and launches a program as a detached
 * child with the current environment after making it executable.
 */
#include "platform/ProgramPath.h"

#include <spawn.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace platform {

QString ProgramFilePath() {
    std::error_code error;
    // Reads the Linux /proc link to the running executable; any error yields an empty string.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return QString::fromStdString(path.string());
}

QString ClientFileName() {
    return QStringLiteral("quelmar");
}

bool StartProgram(const std::filesystem::path& program, const QStringList& arguments) {
    std::error_code error;
    // Adds the execute bits and keeps the other permission bits.
    std::filesystem::permissions(program,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, error);
    if (error)
        return false;
    std::vector<std::string> texts{program.string()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    // argv points into texts, which must stay alive until posix_spawn returns. argv[0] is the
    // program path, and the list ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // The child's id is dropped and the child is never waited for.
    return ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

} // namespace platform
