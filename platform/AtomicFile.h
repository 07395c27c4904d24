#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A file descriptor, closed when the object ends.
class CFileHandle {
public:
    explicit CFileHandle(int fd = -1) : m_fd(fd) {}
    ~CFileHandle();
    CFileHandle(CFileHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    CFileHandle& operator=(CFileHandle&& other) noexcept;
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Paths relative to the current directory are card paths: they are opened one folder at a time from
// the current directory, never through a symbolic link and never through "..". Absolute paths are a
// place the user chose and are resolved by the system as they stand.

// Opens an existing folder; not open when it is missing, a link or not a folder.
CFileHandle OpenFolder(const std::filesystem::path& folder);
// Opens a regular file for reading; not open for a link, a FIFO, a device or a folder, and never
// blocks on opening.
CFileHandle OpenRegularFile(const std::filesystem::path& file);

// A file written under a temporary name in its folder and renamed over the real name only by Commit,
// so the real name holds either the old or the whole new content. An uncommitted file goes when the
// object ends (or on Discard). The temporary name has a fixed, short length, so any name that fits
// the file system can be written.
class CAtomicFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile() { Discard(); }
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // False when the folder cannot be opened (see above) or the temporary file cannot be created.
    bool Create(const std::filesystem::path& path);
    bool Write(const void* data, std::size_t size);
    // Writes what an open file holds from its current position to its end, block by block.
    bool WriteFrom(int fd);
    // Flushes and renames into place. Refused when the real name holds anything but a regular file
    // (a link is never replaced or written through).
    bool Commit();
    void Discard();

private:
    CFileHandle m_folder;
    CFileHandle m_file;
    std::string m_temporary;
    std::string m_name;
};

// The whole file through CAtomicFile. False when anything failed (nothing changed).
bool WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size);

// Whether a file name is one of CAtomicFile's temporary names.
bool IsTemporaryName(std::string_view name);
// Deletes the temporary files an interrupted write left in one folder (ours only, regular files only).
void RemoveTemporaryFiles(const std::filesystem::path& folder);

} // namespace platform
