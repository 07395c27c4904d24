/*
 * Converts the Wi-Fi settings record to and from its fixed 280-byte little-endian layout. It reads
 * and writes the settings file as those bytes followed by a 4-byte checksum computed over them.
 * Loading falls back to defaults built from the serial when the file is missing, short or fails
 * the check, and then cuts each text field at its first CR or LF. The text helpers map the 64-byte
 * fields to QString and back, one byte per Latin-1 character, and saving goes through
 * WriteFileAtomically.
 */
#include "wifi/WifiSettingsFile.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr char kSettingsPath[] = "wifi/wifisettings.dat";

// The least significant byte comes first: 0x01020304 is stored as 04 03 02 01. GetU32 reverses
// this.
void PutU32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t GetU32(const unsigned char* in) {
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

template <class Field> void PutField(unsigned char* out, const Field& field) {
    std::memcpy(out, field.data(), field.size());
}

template <class Field> void GetField(const unsigned char* in, Field& field) {
    std::memcpy(field.data(), in, field.size());
}

// Stops at the first zero byte, so a CR or LF after the end of the text is left alone. A field
// with neither is left unchanged.
void EndTextAtLineBreak(std::array<unsigned char, 64>& field) {
    for (auto& byte : field) {
        if (byte == 0)
            return;
        if (byte == '\r' || byte == '\n') {
            byte = 0;
            return;
        }
    }
}

} // namespace

// The offsets follow the struct order with no padding: 4+64+64+4+64+64+4+4+4+4 = 280, which is
// kWifiRecordSize. DecodeWifiRecord must use the same offsets.
WifiRecordBytes EncodeWifiRecord(const WifiSettingsRecord& r) {
    WifiRecordBytes bytes{};
    unsigned char* out = bytes.data();
    PutU32(out + 0, static_cast<std::uint32_t>(r.networkMode));
    PutField(out + 4, r.standaloneSsid);
    PutField(out + 68, r.standalonePassword);
    PutU32(out + 132, static_cast<std::uint32_t>(r.standaloneSecurity));
    PutField(out + 136, r.clientSsid);
    PutField(out + 200, r.clientPassword);
    PutU32(out + 264, static_cast<std::uint32_t>(r.clientSecurity));
    PutU32(out + 268, static_cast<std::uint32_t>(r.clientIpMode));
    PutU32(out + 272, r.clientIpAddress);
    PutField(out + 276, r.reserved);
    return bytes;
}

WifiSettingsRecord DecodeWifiRecord(const WifiRecordBytes& bytes) {
    const unsigned char* in = bytes.data();
    WifiSettingsRecord r;
    r.networkMode = static_cast<std::int32_t>(GetU32(in + 0));
    GetField(in + 4, r.standaloneSsid);
    GetField(in + 68, r.standalonePassword);
    r.standaloneSecurity = static_cast<std::int32_t>(GetU32(in + 132));
    GetField(in + 136, r.clientSsid);
    GetField(in + 200, r.clientPassword);
    r.clientSecurity = static_cast<std::int32_t>(GetU32(in + 264));
    r.clientIpMode = static_cast<std::int32_t>(GetU32(in + 268));
    r.clientIpAddress = GetU32(in + 272);
    GetField(in + 276, r.reserved);
    return r;
}

std::uint32_t WifiChecksum(const WifiRecordBytes& bytes, std::uint32_t seed) {
    std::uint32_t hash = seed;
    // Unsigned arithmetic wraps modulo 2^32. For example, one step from seed 5381 with byte 0x41
    // gives 5381*33+65 = 177638.
    for (unsigned char byte : bytes)
        hash = hash * 33 + byte;
    return hash;
}

int ReadWifiSettings(std::FILE* file, WifiSettingsRecord& record) {
    if (file == nullptr)
        return -1;
    WifiRecordBytes bytes{};
    // Bytes after the checksum are never read.
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fclose(file);
        return -2;
    }
    unsigned char stored[4];
    if (std::fread(stored, 1, 4, file) != 4) {
        std::fclose(file);
        return -3;
    }
    std::fclose(file);
    // The record is filled even when the checksum fails; LoadWifiSettings then replaces it with
    // defaults.
    record = DecodeWifiRecord(bytes);
    return WifiChecksum(bytes, 5381) == GetU32(stored) ? 0 : -4;
}

void LoadWifiSettings(WifiSettingsRecord& record, const QString& serial) {
    std::FILE* file = std::fopen(kSettingsPath, "rb");
    // Any nonzero result, a bad checksum included, drops the whole record for the defaults.
    if (file == nullptr || ReadWifiSettings(file, record) != 0)
        MakeDefaultWifiSettings(record, serial);
    // Applied to the defaults as well as to a record read from the file.
    for (auto* field : {&record.standaloneSsid, &record.standalonePassword, &record.clientSsid, &record.clientPassword})
        EndTextAtLineBreak(*field);
}

void MakeDefaultWifiSettings(WifiSettingsRecord& record, const QString& serial) {
    record = WifiSettingsRecord{};
    // The name is the 8-character prefix plus the serial, cut to 64 characters by SetWifiText.
    SetWifiText(record.standaloneSsid, QStringLiteral("BRELL-X-") + serial);
}

bool WriteWifiSettings(const WifiSettingsRecord& record) {
    const WifiRecordBytes bytes = EncodeWifiRecord(record);
    // The checksum goes right after the 280 record bytes, in the little-endian order that
    // ReadWifiSettings compares.
    unsigned char file[kWifiRecordSize + 4];
    std::memcpy(file, bytes.data(), bytes.size());
    PutU32(file + kWifiRecordSize, WifiChecksum(bytes, 5381));
    return platform::WriteFileAtomically(kSettingsPath, file, sizeof file);
}

std::optional<QString> ReadMacText() {
    std::FILE* file = std::fopen("wifi/mac.txt", "rb");
    if (file == nullptr)
        return std::nullopt;
    // fgets stops after 19 characters or after a line break, whichever comes first, and the break
    // is trimmed below.
    char line[20] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read)
        return std::nullopt;
    std::string_view text(line);
    // find_first_of returns npos when there is no line break, and substr then keeps the whole
    // text.
    text = text.substr(0, text.find_first_of("\r\n"));
    if (text.empty())
        return std::nullopt;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString WifiText(const std::array<unsigned char, 64>& field) {
    // With no zero byte, all 64 bytes form the text.
    const auto end = std::find(field.begin(), field.end(), 0);
    return QString::fromLatin1(reinterpret_cast<const char*>(field.data()), end - field.begin());
}

void SetWifiText(std::array<unsigned char, 64>& field, const QString& text) {
    // left(64) cuts by characters, and toLatin1 turns each character into one byte, so at most 64
    // bytes are copied.
    const QByteArray bytes = text.left(64).toLatin1();
    std::memcpy(field.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
    if (bytes.size() < 64)
        field[static_cast<size_t>(bytes.size())] = 0; // the bytes after it keep what the field held
}

bool IsStorableWifiText(const QString& text) {
    // An empty text counts as storable; callers check for emptiness separately.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}
