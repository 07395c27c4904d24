/*
 * Decides whether a name from the server's list may be written, and streams one downloaded file to
 * the card. A name must be a plain relative path, must not be the tool's own file, and must not
 * run through a symlinked folder. CDeviceFile takes get.php body chunks through Accept: the first
 * two bytes are the marker, and the rest is content that is hashed and written to a CAtomicFile.
 * Open creates that file only when the first content byte follows a valid marker. Commit checks
 * length and digest before putting the file in place.
 */
#include "card/DeviceFile.h"

#include "card/CardPath.h"
#include "card/ReportStyleSheet.h"
#include "platform/ProgramPath.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kMaxNameSize = 247; // the list's name field holds 248 bytes with the terminator

} // namespace

bool IsPlainCardPath(std::string_view name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string_view::npos)
        return false;
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    size_t start = 0;
    // Using "<=" checks the last part too, even an empty one: "a\.." splits into "a" and "..", so
    // the name is refused.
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
    // Prefixes are checked in turn: for "A\B\F.BIN", first "A", then "A/B". lstat does not follow
    // links, and a folder that does not exist yet does not count as a link.
    for (const auto& part : CardFilePath(name).parent_path()) {
        folder /= part;
        struct stat info;
        if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return true;
    }
    return false;
}

bool IsClientFile(std::string_view name) {
    // "a\..\quelmar" never gets here (no ".." passes IsPlainCardPath); "." and empty parts do.
    const std::filesystem::path path = CardFilePath(name).lexically_normal();
    // Only names in the root match, after "." parts are dropped: ".\X" normalizes to "X".
    if (path.has_parent_path() && path.parent_path() != ".")
        return false;
    const QString file = QString::fromStdString(path.filename().string());
    const QString client = platform::ClientFileName();
    for (const QString& reserved : {client, QStringLiteral("new_") + client, QStringLiteral("old_") + client}) {
        if (file.compare(reserved, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

CDeviceFile::CDeviceFile(std::string_view name, std::uint32_t size, const unsigned char* digest)
    : m_name(name), m_size(size), m_listedDigest(digest) {
    // Files of at least one CMd5Pipe block are hashed through the pipe; smaller ones are hashed by
    // m_md5 on the calling thread.
    if (size >= CMd5Pipe::kBlockSize)
        m_md5Pipe = std::make_unique<CMd5Pipe>();
}

void CDeviceFile::Open() {
    m_opened = true;
    // The name checks come first, so nothing is created for a rejected name; a true result from
    // CreateParentDirectories is taken as a folder fault.
    if (m_name.size() > kMaxNameSize || !IsPlainCardPath(m_name) || IsClientFile(m_name) || PassesThroughLink(m_name))
        m_fault = Fault::Name;
    else if (CreateParentDirectories(QString::fromStdString(m_name)))
        m_fault = Fault::Folder;
    else if (!m_file.Create(CardFilePath(m_name)))
        m_fault = Fault::File;
}

bool CDeviceFile::Accept(const char* data, std::size_t size) {
    const std::uint64_t before = m_answerSize;
    m_answerSize += size;
    // Example: chunks "B" then "Fxyz". The first call stores marker[0] and has no content, so it
    // returns true; the second stores marker[1] and passes "xyz" on as content.
    for (std::uint64_t i = before; i < 2 && i < m_answerSize; ++i)
        m_marker[i] = data[i - before];
    const std::size_t markerBytes =
        before < 2 ? static_cast<std::size_t>(std::min<std::uint64_t>(2 - before, size)) : 0;
    const char* content = data + markerBytes;
    const std::size_t contentBytes = size - markerBytes;
    m_contentSize += contentBytes;
    // Content is counted even without a marker, so an answer longer than the listed size also ends
    // the transfer.
    if (m_contentSize > m_size) {
        m_stopped = true; // longer than listed: nothing more is taken
        return false;
    }
    if (contentBytes == 0 || !HasMarker())
        return true; // an answer that is no file is counted and dropped
    if (!m_opened)
        Open();
    if (m_fault != Fault::None)
        return true;
    if (m_md5Pipe)
        m_md5Pipe->Update(content, contentBytes);
    else
        m_md5.Update(content, contentBytes);
    // After a failed write the fault is set, so later chunks are dropped but still accepted, and
    // the answer is read to its end.
    if (!m_file.Write(content, contentBytes)) {
        m_fault = Fault::File;
        m_file.Discard();
    }
    return true;
}

CDeviceFile::Outcome CDeviceFile::Commit(unsigned char digest[16]) {
    unsigned char written[16];
    // Short-circuiting runs Final only when the earlier checks pass; the listed digest is compared
    // only when one was given.
    if (!m_opened || m_fault != Fault::None || m_contentSize != m_size ||
        !(m_md5Pipe ? m_md5Pipe->Final(written) : m_md5.Final(written)) ||
        (m_listedDigest != nullptr && std::memcmp(written, m_listedDigest, 16) != 0)) {
        m_file.Discard();
        return Outcome::Incomplete;
    }
    // The digest is copied out only when the rename succeeds; otherwise the caller's buffer is
    // untouched.
    if (!m_file.Commit())
        return Outcome::NotWritten;
    std::memcpy(digest, written, 16);
    return Outcome::Written;
}
