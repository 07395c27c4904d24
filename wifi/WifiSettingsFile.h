#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

// The device's Wi-Fi settings: "wifi/wifisettings.dat" is this record (280 bytes, little-endian) and
// its 4-byte checksum. Text fields hold one byte per character (U+0000 to U+00FF).
struct WifiSettingsRecord {
    std::int32_t networkMode = 0; // 0 Standalone, 1 Client
    std::array<unsigned char, 64> standaloneSsid{};
    std::array<unsigned char, 64> standalonePassword{};
    std::int32_t standaloneSecurity = 0; // 0 Open, 1 WPA, 2 WPA2 (3 is shown as WPA2)
    std::array<unsigned char, 64> clientSsid{};
    std::array<unsigned char, 64> clientPassword{};
    std::int32_t clientSecurity = 0;
    std::int32_t clientIpMode = 0;     // 0 Automatic (DHCP), 1 Manual
    std::uint32_t clientIpAddress = 0; // a.b.c.d as a*2^24 + b*2^16 + c*2^8 + d
    std::array<unsigned char, 4> reserved{};
};

constexpr std::size_t kWifiRecordSize = 280;
using WifiRecordBytes = std::array<unsigned char, kWifiRecordSize>;

WifiRecordBytes EncodeWifiRecord(const WifiSettingsRecord& record);
WifiSettingsRecord DecodeWifiRecord(const WifiRecordBytes& bytes);

// The djb2 hash of the 280 record bytes, modulo 2^32; always called with seed 5381.
std::uint32_t WifiChecksum(const WifiRecordBytes& bytes, std::uint32_t seed);

// Reads the record and checks its checksum; closes the file in every case it was given one.
// 0: good; -1: no file; -2: fewer than 280 bytes; -3: checksum shorter than 4 bytes; -4: wrong checksum.
int ReadWifiSettings(std::FILE* file, WifiSettingsRecord& record);

// The card's record, or the defaults when it is missing or damaged; texts end at a CR or LF.
void LoadWifiSettings(WifiSettingsRecord& record, const QString& serial);

// Every field zero, Standalone and Open, and the network name "BRELL-X-" followed by the serial number.
void MakeDefaultWifiSettings(WifiSettingsRecord& record, const QString& serial);

// Writes the record and its checksum as a new file, renamed over the old one. False when anything
// failed (no "wifi" folder, for one): the previous file is then untouched.
bool WriteWifiSettings(const WifiSettingsRecord& record);

// The first line of "wifi/mac.txt", at most 19 characters; nothing when it is missing or empty.
std::optional<QString> ReadMacText();

// A text field's text: up to its first zero byte or its 64 bytes.
QString WifiText(const std::array<unsigned char, 64>& field);
// Stores text (cut to 64 characters; a zero byte after a shorter one). Characters above U+00FF
// cannot be stored: callers refuse such texts first.
void SetWifiText(std::array<unsigned char, 64>& field, const QString& text);
bool IsStorableWifiText(const QString& text);
