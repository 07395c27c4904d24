/*
 * Loads ver.dat as fixed-size little-endian records into m_records and indexes each name by its
 * first position in m_first, so Find answers with hash lookups instead of scanning the records.
 */
#include "card/VerDatFile.h"

#include "platform/AtomicFile.h"

#include <unistd.h>

#include <cerrno>

namespace {

constexpr std::size_t kMaxRecords = 65535; // the most entries a list holds

// Reads up to size bytes; fewer only at the file's end.
std::size_t ReadUpTo(int fd, unsigned char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        // An interrupted read is retried; end of file or any other error ends the loop with the
        // bytes read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

bool CVerDatFile::Open() {
    Close();
    const platform::CFileHandle file = platform::OpenRegularFile("ver.dat");
    if (!file.IsOpen())
        return false;
    m_open = true;
    unsigned char record[kFileEntrySize];
    while (m_records.size() < kMaxRecords && ReadUpTo(file.Get(), record, sizeof record) == sizeof record) {
        m_records.push_back(DecodeFileEntry(record, ByteOrder::LittleEndian));
        // try_emplace keeps the earlier position when a name repeats, so Find returns the first
        // such record.
        m_first.try_emplace(std::string(EntryName(m_records.back())), m_records.size() - 1);
    }
    return true;
}

void CVerDatFile::Close() {
    m_open = false;
    m_records.clear();
    m_first.clear();
}

std::optional<FileEntry> CVerDatFile::Find(std::string_view listedName) const {
    // Example: for Reports\table.css both that name and table.css are looked up, and the lower
    // record position wins.
    const size_t slash = listedName.rfind('\\');
    const std::string_view bareName = slash == std::string_view::npos ? listedName : listedName.substr(slash + 1);
    std::optional<std::size_t> first;
    for (const std::string_view name : {listedName, bareName}) {
        const auto found = m_first.find(std::string(name));
        if (found != m_first.end() && (!first || found->second < *first))
            first = found->second;
    }
    if (!first)
        return std::nullopt;
    return m_records[*first];
}
