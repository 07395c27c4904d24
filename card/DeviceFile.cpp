#include "card/DeviceFile.h"

#include "card/CardPath.h"
#include "platform/AtomicFile.h"

#include <sys/stat.h>

#include <algorithm>

bool IsPlainCardPath(std::string_view name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string_view::npos)
        return false;
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of("\\/", start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool PassesThroughLink(std::string_view name) {
    std::filesystem::path folder;
    for (const auto& part : CardFilePath(name).parent_path()) {
        folder /= part;
        struct stat info;
        if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return true;
    }
    return false;
}

bool WriteDeviceFile(std::string_view name, const char* data, std::size_t size) {
    // A folder missing or held by a file makes the temporary file's creation fail by itself.
    return !PassesThroughLink(name) && platform::WriteFileAtomically(CardFilePath(name), data, size);
}
