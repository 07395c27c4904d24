/*
 * Converts a FileEntry to and from its 284-byte record: name at 0–247, size at 248–251 in the
 * chosen byte order, revision at 252–266, byRevision at 267 and digest at 268–283. The name
 * helpers never read past the field, with or without a terminator.
 */
#include "card/FileEntry.h"

#include <cstring>

FileEntry DecodeFileEntry(const unsigned char* bytes, ByteOrder sizeOrder) {
    FileEntry entry;
    std::memcpy(entry.name, bytes, 248);
    const unsigned char* size = bytes + 248;
    // Example: size bytes 02 01 00 00 read as little-endian give 0x00000102, which is 258.
    entry.size =
        sizeOrder == ByteOrder::BigEndian
            ? (std::uint32_t(size[0]) << 24) | (std::uint32_t(size[1]) << 16) | (std::uint32_t(size[2]) << 8) | size[3]
            : (std::uint32_t(size[3]) << 24) | (std::uint32_t(size[2]) << 16) | (std::uint32_t(size[1]) << 8) | size[0];
    std::memcpy(entry.revision, bytes + 252, 15);
    entry.byRevision = bytes[267];
    std::memcpy(entry.digest, bytes + 268, 16);
    return entry;
}

void EncodeFileEntry(const FileEntry& entry, ByteOrder sizeOrder, unsigned char* bytes) {
    std::memcpy(bytes, entry.name, 248);
    for (int i = 0; i < 4; ++i) {
        // Big-endian writes the highest byte first: 258 becomes 00 00 01 02, or 02 01 00 00
        // little-endian.
        const int shift = sizeOrder == ByteOrder::BigEndian ? 24 - 8 * i : 8 * i;
        bytes[248 + i] = static_cast<unsigned char>(entry.size >> shift);
    }
    std::memcpy(bytes + 252, entry.revision, 15);
    bytes[267] = entry.byRevision;
    std::memcpy(bytes + 268, entry.digest, 16);
}

std::string_view EntryName(const FileEntry& entry) {
    const void* zero = std::memchr(entry.name, '\0', sizeof entry.name);
    return std::string_view(entry.name, zero ? static_cast<const char*>(zero) - entry.name : sizeof entry.name);
}

std::string_view EntryFileName(const FileEntry& entry) {
    const std::string_view name = EntryName(entry);
    const size_t slash = name.rfind('\\');
    // "DATA\F.BIN" gives "F.BIN".
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}
