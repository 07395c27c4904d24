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
        std::string digest;       // 16 raw MD5 bytes
        std::string revision;     // empty unless compared by revision
        std::int64_t changed = 0; // modification time (ns) and inode: a file whose stamp is the same
        std::uint64_t inode = 0;  // as before keeps its digest
    };

    // Reads the folder and the manifest; false (with a reason) when a file cannot be listed. Only files
    // that are new or changed since `previous` are read for their digest.
    bool Load(const std::filesystem::path& folder, const std::filesystem::path& manifest, std::string* error,
              const CCatalog* previous = nullptr);

    const std::vector<File>& Files() const { return m_files; }

    // The update.php answer: "L", a byte, the count big-endian, then one 284-byte entry per file; made
    // once by Load.
    const std::string& ListAnswer() const { return m_listAnswer; }
    // Whether the catalog holds the same files, stamps and revisions as another.
    bool SameAs(const CCatalog& other) const;

private:
    std::string MakeListAnswer() const;

    std::vector<File> m_files;
    std::string m_listAnswer;
};
