#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>

namespace platform {

// Full path of the running program file; empty when the platform cannot tell.
QString ProgramFilePath();

// The client's file name on this platform ("quelmar" here; "quelmar.exe" where programs carry a suffix).
QString ClientFileName();

// Gives the program file the execute permission and starts it with the arguments, without waiting.
bool StartProgram(const std::filesystem::path& program, const QStringList& arguments);

} // namespace platform
