/*
 * Implements the file helpers with POSIX descriptors. Relative folders are walked one component at
 * a time with openat and O_NOFOLLOW, and later opens, renames and deletes are made relative to the
 * held folder descriptor rather than to the path. CAtomicFile keeps the folder, the temporary file
 * and both names. Call Create first, then Write or WriteFrom any number of times, then Commit or
 * Discard. Temporary names are a fixed prefix plus eight hex digits, the form RemoveTemporaryFiles
 * looks for.
 */
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace platform {

namespace {

constexpr char kTemporaryPrefix[] = ".qlmtmp-";
constexpr std::size_t kTemporaryPrefixSize = sizeof kTemporaryPrefix - 1;
constexpr std::size_t kTemporaryDigits = 8;

std::string TemporaryName() {
    // Each thread has its own generator, seeded once, so threads draw names without locking.
    static thread_local std::mt19937 generator{std::random_device{}()};
    char digits[kTemporaryDigits + 1];
    // The value is zero-padded to eight lower-case hex digits: 0x1a2b gives ".qlmtmp-00001a2b",
    // always 16 characters.
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(generator()));
    return kTemporaryPrefix + std::string(digits);
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        // A write cut short by a signal is retried; a zero-byte write counts as failure, so the
        // loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

CFileHandle::~CFileHandle() {
    if (m_fd >= 0)
        ::close(m_fd);
}

CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

CFileHandle OpenFolder(const std::filesystem::path& folder) {
    if (folder.is_absolute())
        return CFileHandle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    CFileHandle current(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Empty and "." components are skipped, so "a//./b" walks a then b; ".." anywhere fails the
    // whole open.
    for (const auto& part : folder) {
        if (!current.IsOpen())
            break;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return CFileHandle();
        // An O_PATH handle serves only as an openat base, which is all the walk and the writer
        // need.
        current = CFileHandle(::openat(current.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

CFileHandle OpenRegularFile(const std::filesystem::path& file) {
    // A bare file name has an empty parent, which opens the current directory.
    const CFileHandle folder = OpenFolder(file.parent_path());
    if (!folder.IsOpen() || !file.has_filename())
        return CFileHandle();
    // Non-blocking, so that a FIFO never holds the open; fstat then refuses it.
    CFileHandle handle(::openat(folder.Get(), file.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!handle.IsOpen() || ::fstat(handle.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return CFileHandle();
    ::fcntl(handle.Get(), F_SETFL, ::fcntl(handle.Get(), F_GETFL) & ~O_NONBLOCK);
    return handle;
}

bool CAtomicFile::Create(const std::filesystem::path& path) {
    Discard();
    if (!path.has_filename())
        return false;
    m_folder = OpenFolder(path.parent_path());
    if (!m_folder.IsOpen())
        return false;
    m_name = path.filename().string();
    // O_EXCL turns a name clash into EEXIST, which draws another name, up to eight tries; any
    // other error stops at once.
    for (int attempt = 0; attempt < 8 && !m_file.IsOpen(); ++attempt) {
        m_temporary = TemporaryName();
        m_file = CFileHandle(
            ::openat(m_folder.Get(), m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!m_file.IsOpen() && errno != EEXIST)
            break;
    }
    if (!m_file.IsOpen())
        m_temporary.clear();
    return m_file.IsOpen();
}

bool CAtomicFile::Write(const void* data, std::size_t size) {
    return m_file.IsOpen() && WriteAll(m_file.Get(), data, size);
}

bool CAtomicFile::WriteFrom(int fd) {
    char block[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count == 0;
        if (!Write(block, static_cast<std::size_t>(count)))
            return false;
    }
}

bool CAtomicFile::Commit() {
    if (!m_file.IsOpen())
        return false;
    // Flush and close both run before their results are judged, so the descriptor never stays
    // open.
    const bool flushed = ::fsync(m_file.Get()) == 0;
    const bool closed = ::close(m_file.Get()) == 0;
    // The descriptor is already closed, so the handle is reset to -1 without closing it again.
    m_file = CFileHandle(-1);
    struct stat info;
    // A missing target is replaceable; an existing one only when it is itself a regular file, not
    // a link.
    const bool replaceable = ::fstatat(m_folder.Get(), m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
                                 ? errno == ENOENT
                                 : S_ISREG(info.st_mode);
    if (!flushed || !closed || !replaceable ||
        ::renameat(m_folder.Get(), m_temporary.c_str(), m_folder.Get(), m_name.c_str()) != 0) {
        // On failure the temporary file is deleted and the real name keeps its old content.
        Discard();
        return false;
    }
    // Clearing the name leaves the destructor's Discard nothing to delete.
    m_temporary.clear();
    return true;
}

void CAtomicFile::Discard() {
    m_file = CFileHandle();
    if (!m_temporary.empty() && m_folder.IsOpen())
        ::unlinkat(m_folder.Get(), m_temporary.c_str(), 0);
    m_temporary.clear();
}

bool WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size) {
    CAtomicFile file;
    return file.Create(path) && file.Write(data, size) && file.Commit();
}

bool IsTemporaryName(std::string_view name) {
    // Only the exact length with lower-case hex digits matches; upper-case digits are not ours.
    if (name.size() != kTemporaryPrefixSize + kTemporaryDigits || !name.starts_with(kTemporaryPrefix))
        return false;
    for (char c : name.substr(kTemporaryPrefixSize)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

void RemoveTemporaryFiles(const std::filesystem::path& folder) {
    const CFileHandle handle = OpenFolder(folder);
    if (!handle.IsOpen())
        return;
    // An O_PATH handle cannot be listed, so a readable descriptor is opened; fdopendir takes it
    // over and closedir closes it.
    const int listing = ::openat(handle.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info;
        // Entries are checked without following links, so a link or folder with a matching name is
        // never removed.
        if (IsTemporaryName(entry->d_name) && ::fstatat(handle.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(handle.Get(), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace platform
