/*
 * Checks names and serial numbers from devices before they become parts of file-system paths,
 * refusing anything outside the allowed forms rather than repairing it.
 */
#include "server/SafeName.h"

#include <algorithm>
#include <cctype>

bool IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':';
    });
}

std::optional<std::string> SafeRelativeFolder(std::string_view path) {
    std::string folder;
    int depth = 0;
    std::size_t start = 0;
    // Splits at each "/" and checks every part, so an empty path, a leading or trailing slash, or
    // "a//b" gives an empty part and fails; "a/b" returns "a/b", "a/../b" fails on "..".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!IsSafeName(part) || ++depth > 16)
            return std::nullopt;
        folder += (folder.empty() ? "" : "/") + std::string(part);
        start = end + 1;
    }
    return folder;
}

bool IsSafeSerial(std::string_view serial) {
    return !serial.empty() && serial.size() <= 64 && std::all_of(serial.begin(), serial.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}
