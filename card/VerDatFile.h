#pragma once

#include "card/FileEntry.h"

#include <cstdio>
#include <optional>
#include <string_view>

// "ver.dat" opened for lookups during one job's file loop.
class CVerDatFile {
public:
    CVerDatFile() = default;
    ~CVerDatFile() { Close(); }
    CVerDatFile(const CVerDatFile&) = delete;
    CVerDatFile& operator=(const CVerDatFile&) = delete;

    // False when the card has none (it then counts as empty).
    bool Open();
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // From the file's start: the first record named listedName or its bare file name. A trailing part
    // shorter than a record is never read.
    std::optional<FileEntry> Find(std::string_view listedName);

private:
    std::FILE* m_file = nullptr;
};
