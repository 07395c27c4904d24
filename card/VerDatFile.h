#pragma once

#include "card/FileEntry.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// "ver.dat" read once for the lookups of one job's file loop, with an index by name.
class CVerDatFile {
public:
    // False when the card has none (it then counts as empty). Only a regular file reached without a
    // link is read, and no more records than a list can hold; a trailing part shorter than a record is
    // never read.
    bool Open();
    void Close();
    bool IsOpen() const { return m_open; }

    // The first record (in file order) named listedName or its bare file name.
    std::optional<FileEntry> Find(std::string_view listedName) const;

private:
    bool m_open = false;
    std::vector<FileEntry> m_records;
    std::unordered_map<std::string, std::size_t> m_first; // name -> position of its first record
};
