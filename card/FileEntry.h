#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One file of the server's list, and one record of "ver.dat": 284 bytes on the wire and on the card.
struct FileEntry {
    char name[248];             // UTF-8 card path with backslashes, zero-terminated inside the field
    std::uint32_t size;         // bytes; big-endian in the list, little-endian in "ver.dat"
    unsigned char revision[15]; // opaque, compared whole
    unsigned char byRevision;   // 0: compare with digest; otherwise with revision and the recorded digest
    unsigned char digest[16];   // MD5 of the content
};

constexpr std::size_t kFileEntrySize = 284;

enum class ByteOrder { BigEndian, LittleEndian };

FileEntry DecodeFileEntry(const unsigned char* bytes, ByteOrder sizeOrder);
void EncodeFileEntry(const FileEntry& entry, ByteOrder sizeOrder, unsigned char* bytes);

// The name up to its zero byte; the whole field when it has none.
std::string_view EntryName(const FileEntry& entry);
// The part of the name after its last backslash (all of it when it has none).
std::string_view EntryFileName(const FileEntry& entry);
