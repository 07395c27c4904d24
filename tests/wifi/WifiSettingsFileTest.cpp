/*
 * Checks the settings file byte by byte: a 280-byte encoded record followed by a 4-byte checksum,
 * 284 bytes in all. FileOf builds such files without going through WriteWifiSettings, so the
 * reader, loader and defaults can be fed crafted content. Other tests write through
 * WriteWifiSettings and inspect the raw bytes at fixed offsets.
 */
#include "wifi/WifiSettingsFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempCard.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The checksum over the 280 encoded bytes, seeded with 5381, is appended lowest byte first; for a
// default record it is 0x6B3F5405, stored as 05 54 3F 6B.
QByteArray FileOf(const WifiSettingsRecord& record) {
    const WifiRecordBytes bytes = EncodeWifiRecord(record);
    const std::uint32_t sum = WifiChecksum(bytes, 5381);
    QByteArray file(reinterpret_cast<const char*>(bytes.data()), 280);
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>(sum >> (8 * i));
    return file;
}

// Replaces the settings file with content and returns the ReadWifiSettings code, discarding the
// record.
int ReadFile(const TempCard& card, const QByteArray& content) {
    card.Write("wifi/wifisettings.dat", content);
    WifiSettingsRecord record;
    return ReadWifiSettings(std::fopen("wifi/wifisettings.dat", "rb"), record);
}

TEST(WifiSettingsFileTest, ChecksumOfZeroBytesIsStoredAs05543F6B) {
    EXPECT_EQ(FileOf(WifiSettingsRecord{}).right(4), QByteArray("\x05\x54\x3F\x6B", 4));
}

// Codes: -1 for no file, and -2 when fewer than 280 bytes exist (0 or 279). -3 means the record is
// whole but the checksum incomplete (283 bytes), and -4 means the checksum no longer matches after
// byte 100 changed.
TEST(WifiSettingsFileTest, ReadResultCodes) {
    TempCard card;
    const QByteArray good = FileOf(WifiSettingsRecord{});
    WifiSettingsRecord record;
    EXPECT_EQ(ReadWifiSettings(nullptr, record), -1);
    EXPECT_EQ(ReadFile(card, {}), -2);
    EXPECT_EQ(ReadFile(card, good.left(279)), -2);
    EXPECT_EQ(ReadFile(card, good.left(283)), -3);
    QByteArray changed = good;
    changed[100] = 'x';
    EXPECT_EQ(ReadFile(card, changed), -4);
    EXPECT_EQ(ReadFile(card, good + QByteArray(16, 'z')), 0) << "bytes after the first 284 are not looked at";
}

// Changing the first byte breaks the checksum, so LoadWifiSettings drops the stored mode 1 and
// fills in the defaults, including the serial-based name.
TEST(WifiSettingsFileTest, DamagedFileLoadsAsTheDefaults) {
    TempCard card;
    WifiSettingsRecord stored;
    stored.networkMode = 1;
    QByteArray file = FileOf(stored);
    file[0] = 2;
    card.Write("wifi/wifisettings.dat", file);
    WifiSettingsRecord record;
    LoadWifiSettings(record, QStringLiteral("ABC123"));
    EXPECT_EQ(record.networkMode, 0);
    EXPECT_EQ(WifiText(record.standaloneSsid), u"BRELL-X-ABC123");
}

// The defaults overwrite the whole record, clearing the address 7 set beforehand, so every encoded
// byte is zero except the 14 name characters at offset 4. An empty serial leaves just the prefix.
TEST(WifiSettingsFileTest, DefaultRecordForABC123) {
    WifiSettingsRecord record;
    record.clientIpAddress = 7;
    MakeDefaultWifiSettings(record, QStringLiteral("ABC123"));
    WifiRecordBytes expected{};
    const char name[] = "BRELL-X-ABC123";
    std::copy(name, name + 14, expected.begin() + 4);
    EXPECT_EQ(EncodeWifiRecord(record), expected);
    MakeDefaultWifiSettings(record, QString());
    EXPECT_EQ(WifiText(record.standaloneSsid), u"BRELL-X-");
}

// The raw field holds Home, a newline and Guest; loading keeps only the part before the newline.
TEST(WifiSettingsFileTest, TextsEndAtTheirFirstLineBreakOnLoad) {
    TempCard card;
    WifiSettingsRecord stored;
    const char home[] = "Home\nGuest";
    std::copy(home, home + sizeof home, stored.clientSsid.begin());
    card.Write("wifi/wifisettings.dat", FileOf(stored));
    WifiSettingsRecord record;
    LoadWifiSettings(record, QString());
    EXPECT_EQ(WifiText(record.clientSsid), u"Home");
}

// Text fields are 64 bytes wide. 64 characters fill clientSsid at offset 136 with no zero after
// them, 70 are cut to 64, and é is written as the single byte 0xE9.
TEST(WifiSettingsFileTest, SixtyFourCharactersFillTheFieldAndLongerAreCut) {
    TempCard card;
    std::filesystem::create_directory("wifi");
    WifiSettingsRecord record;
    SetWifiText(record.clientSsid, QString(64, u'n'));
    SetWifiText(record.clientPassword, QString(70, u'p'));
    SetWifiText(record.standaloneSsid, QString::fromUtf16(u"Caf\u00E9"));
    ASSERT_TRUE(WriteWifiSettings(record));
    const QByteArray file = card.Read("wifi/wifisettings.dat");
    ASSERT_EQ(file.size(), 284);
    EXPECT_EQ(file.mid(136, 64), QByteArray(64, 'n')) << "no terminating zero";
    EXPECT_EQ(file.mid(4, 5), QByteArray("Caf\xE9\0", 5)) << "one byte per character";
    WifiSettingsRecord loaded;
    LoadWifiSettings(loaded, QString());
    EXPECT_EQ(WifiText(loaded.clientSsid), QString(64, u'n'));
    EXPECT_EQ(WifiText(loaded.clientPassword), QString(64, u'p'));
}

// Each address lands at offset 272 lowest byte first, so 0x0A000001 becomes 01 00 00 0A.
TEST(WifiSettingsFileTest, AddressesAreStoredLeastSignificantByteFirst) {
    TempCard card;
    std::filesystem::create_directory("wifi");
    for (auto [address, bytes] : {std::pair{0xC0A80114u, QByteArray("\x14\x01\xA8\xC0", 4)},
                                  std::pair{0x0A000001u, QByteArray("\x01\x00\x00\x0A", 4)}}) {
        WifiSettingsRecord record;
        record.clientIpAddress = address;
        ASSERT_TRUE(WriteWifiSettings(record));
        EXPECT_EQ(card.Read("wifi/wifisettings.dat").mid(272, 4), bytes);
    }
}

// Without the wifi folder the write fails and leaves neither a folder nor a file.
TEST(WifiSettingsFileTest, FailedWriteLeavesNothingBehind) {
    TempCard card;
    EXPECT_FALSE(WriteWifiSettings(WifiSettingsRecord{})) << "the tool never creates the wifi folder";
    EXPECT_FALSE(card.Exists("wifi"));
}

// ReadMacText gives nothing when mac.txt is missing or its first line is empty. Otherwise it drops
// the carriage return and keeps at most 19 characters of the first line.
TEST(WifiSettingsFileTest, MacTextIsTheFirstLineUpTo19Characters) {
    TempCard card;
    EXPECT_FALSE(ReadMacText());
    card.Write("wifi/mac.txt", "00:11:22:33:44:55\r\nnext\r\n");
    EXPECT_EQ(ReadMacText(), QStringLiteral("00:11:22:33:44:55"));
    card.Write("wifi/mac.txt", "0123456789abcdefghijkl\n");
    EXPECT_EQ(ReadMacText(), QStringLiteral("0123456789abcdefghi"));
    card.Write("wifi/mac.txt", "\n");
    EXPECT_FALSE(ReadMacText());
}

} // namespace
