#pragma once

#include <QString>

#include <filesystem>
#include <string_view>

// The one place where a card path (relative to the card's root, the current directory, with
// backslashes as separators, as the server names files) becomes a path of this file system.
std::filesystem::path CardFilePath(const QString& cardPath);
std::filesystem::path CardFilePath(std::string_view utf8CardPath);
