#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The device files of the catalog: every regular file below the catalog folder, named as the device
// sees it (relative, backslashes), in name order. A manifest names the files compared by revision:
// lines "<revision>\t<name>", at most 15 bytes of revision, "#" starts a comment.
class CCatalog {
public:
    struct File {
        std::string name; // backslashes
        std::filesystem::path path;
        std::uint32_t size = 0;
        std::string digest;   // 16 raw MD5 bytes
        std::string revision; // empty unless compared by revision
    };

    // Reads the folder and the manifest; false (with a reason) when a file cannot be listed.
    bool Load(const std::filesystem::path& folder, const std::filesystem::path& manifest, std::string* error);

    const std::vector<File>& Files() const { return m_files; }

    // The update.php answer: "L", a byte, the count big-endian, then one 284-byte entry per file.
    std::string ListAnswer() const;

private:
    std::vector<File> m_files;
};
