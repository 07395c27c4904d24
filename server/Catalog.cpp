/*
 * Builds the file catalog the server lists. Load walks the catalog folder recursively, gives each
 * regular file a backslash name relative to the folder, takes its size and MD5 digest, and
 * attaches any manifest revision. It then sorts by name and packs everything into the binary list
 * answer. When a previous catalog is passed, files with unchanged modification time, inode and
 * size reuse its digest instead of being read again. SameAs lets a caller tell whether a reload
 * changed anything.
 */
#include "server/Catalog.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// A list entry holds the name in bytes 0–247, the size in 248–251, the revision in 252–266, the
// revision flag in 267 and the digest in 268–283. A name must stay below 248 bytes so that at
// least one zero byte follows it.
constexpr std::size_t kNameField = 248;
constexpr std::size_t kRevisionField = 15;
// The count travels in two bytes, so 65535 is the most a list can carry.
constexpr std::size_t kMaxFiles = 65535;

bool Digest(const std::filesystem::path& path, std::string& digest, std::uint64_t& size) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    std::vector<char> block(64 * 1024);
    size = 0;
    // The loop also runs for the last partial block, where read fails but gcount is still above
    // zero. Example: a 70,000-byte file gives one 65,536-byte block and one 4,464-byte block.
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0) {
        EVP_DigestUpdate(context, block.data(), static_cast<std::size_t>(file.gcount()));
        size += static_cast<std::uint64_t>(file.gcount());
    }
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, result, &length);
    EVP_MD_CTX_free(context);
    digest.assign(reinterpret_cast<const char*>(result), length);
    return true;
}

std::map<std::string, std::string> ReadManifest(const std::filesystem::path& manifest) {
    std::map<std::string, std::string> revisions;
    std::ifstream file(manifest);
    // A missing manifest yields an empty map, so no file gets a revision. If a name appears on
    // several lines, the last one wins.
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        // Example: "1.02\tbin\a.dat" maps "bin\a.dat" to "1.02". A longer revision is cut to its
        // first 15 bytes.
        revisions[line.substr(tab + 1)] = line.substr(0, std::min(tab, kRevisionField));
    }
    return revisions;
}

} // namespace

bool CCatalog::Load(const std::filesystem::path& folder, const std::filesystem::path& manifest, std::string* error,
                    const CCatalog* previous) {
    m_files.clear();
    m_listAnswer.clear();
    const auto revisions = ReadManifest(manifest);
    std::map<std::string, const File*> known;
    if (previous != nullptr) {
        for (const File& file : previous->m_files)
            known[file.name] = &file;
    }
    // Iterates with an error_code instead of exceptions. A walk error ends the loop and is
    // reported after it.
    std::error_code code;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, code);
         !code && it != std::filesystem::recursive_directory_iterator(); it.increment(code)) {
        if (it->is_symlink() || !it->is_regular_file())
            continue;
        File file;
        file.path = it->path();
        std::string name = it->path().lexically_relative(folder).generic_string(); // no file system calls
        // Example: "bin/a.dat" below the folder becomes "bin\a.dat".
        std::replace(name.begin(), name.end(), '/', '\\');
        if (name.size() >= kNameField) {
            if (error)
                *error = "name too long for the list: " + name;
            return false;
        }
        struct stat info;
        if (::stat(file.path.c_str(), &info) != 0) {
            if (error)
                *error = "cannot read " + file.path.string();
            return false;
        }
        // Nanoseconds since the epoch. Example: 10 s and 5 ns give 10000000005.
        file.changed = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        file.inode = info.st_ino;
        const auto before = known.find(name);
        // All three stamps and the size must match to reuse the digest. Any difference, or a name
        // not in the previous catalog, reads the file again.
        if (before != known.end() && before->second->changed == file.changed && before->second->inode == file.inode &&
            before->second->size == static_cast<std::uint64_t>(info.st_size)) {
            file.size = before->second->size;
            file.digest = before->second->digest;
        } else {
            std::uint64_t size = 0;
            // The list stores the size in 4 bytes, so a file above UINT32_MAX fails the whole
            // load.
            if (!Digest(file.path, file.digest, size) || size > UINT32_MAX) {
                if (error)
                    *error = "cannot read " + file.path.string();
                return false;
            }
            file.size = static_cast<std::uint32_t>(size);
        }
        file.name = name;
        if (const auto revision = revisions.find(name); revision != revisions.end())
            file.revision = revision->second;
        m_files.push_back(std::move(file));
    }
    if (code) {
        if (error)
            *error = code.message();
        return false;
    }
    if (m_files.size() > kMaxFiles) {
        if (error)
            *error = "more files than a list can hold";
        return false;
    }
    // Byte-order sort by name, so the list does not depend on the order the directory walk returns
    // files in.
    std::sort(m_files.begin(), m_files.end(), [](const File& a, const File& b) { return a.name < b.name; });
    m_listAnswer = MakeListAnswer();
    return true;
}

bool CCatalog::SameAs(const CCatalog& other) const {
    // Catalogs of different lengths are never equal. Digests are not compared, since unchanged
    // stamps and size already mean a reused digest.
    return std::equal(m_files.begin(), m_files.end(), other.m_files.begin(), other.m_files.end(),
                      [](const File& a, const File& b) {
                          return a.name == b.name && a.changed == b.changed && a.inode == b.inode && a.size == b.size &&
                                 a.revision == b.revision;
                      });
}

std::string CCatalog::MakeListAnswer() const {
    std::string answer = "L";
    answer += '\0';
    // Count big-endian. Example: 300 files give the bytes 0x01 and 0x2C.
    answer += static_cast<char>(m_files.size() >> 8);
    answer += static_cast<char>(m_files.size() & 0xFF);
    for (const File& file : m_files) {
        std::string entry(284, '\0');
        std::memcpy(entry.data(), file.name.data(), file.name.size());
        for (int i = 0; i < 4; ++i)
            entry[248 + i] = static_cast<char>(file.size >> (24 - 8 * i));
        std::memcpy(entry.data() + 252, file.revision.data(), file.revision.size());
        // Flag 1 when the file has a revision, 0 otherwise.
        entry[267] = file.revision.empty() ? 0 : 1;
        std::memcpy(entry.data() + 268, file.digest.data(), 16);
        answer += entry;
    }
    return answer;
}
