#include "card/VerDatFile.h"

bool CVerDatFile::Open() {
    Close();
    m_file = std::fopen("ver.dat", "rb");
    return m_file != nullptr;
}

void CVerDatFile::Close() {
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

std::optional<FileEntry> CVerDatFile::Find(std::string_view listedName) {
    if (m_file == nullptr || std::fseek(m_file, 0, SEEK_SET) != 0)
        return std::nullopt;
    const size_t slash = listedName.rfind('\\');
    const std::string_view bareName = slash == std::string_view::npos ? listedName : listedName.substr(slash + 1);
    unsigned char record[kFileEntrySize];
    while (std::fread(record, 1, kFileEntrySize, m_file) == kFileEntrySize) {
        FileEntry entry = DecodeFileEntry(record, ByteOrder::LittleEndian);
        const std::string_view name = EntryName(entry);
        if (name == listedName || name == bareName)
            return entry;
    }
    return std::nullopt;
}
