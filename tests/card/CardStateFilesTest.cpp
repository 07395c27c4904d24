/*
 * Tests the two files kept on the card: pass.ini with the serial and password, and ver.dat with
 * one fixed-size record per file. Each test runs inside a TempCard with XDG_CONFIG_HOME pointed at
 * a temporary folder. Switching that folder stops a written protected password from being read
 * back. ReadPassIni only overwrites what the file provides. CVerDatFile lookups match a full or
 * bare name and skip a cut-off last record.
 */
#include "card/CardStateFiles.h"
#include "card/VerDatFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempCard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class CardStateFilesTest : public testing::Test {
protected:
    void SetUp() override { UseKeysOf(user); }
    // Changing this variable makes the code see a different user's configuration folder.
    static void UseKeysOf(const QTemporaryDir& home) { setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1); }
    QTemporaryDir user;
    TempCard card;
};

TEST_F(CardStateFilesTest, OldFormReadsThroughEveryLineEnd) {
    for (const char* end : {"\n", "\r\n", "\r\r\n"}) {
        // The old form keeps the password in clear after "pass=". Each pass uses another line end,
        // including the doubled carriage return of the written form.
        card.Write("pass.ini", QByteArray("serial=12345678901") + end + "pass=a long old password & more" + end);
        QString serial, password;
        ASSERT_TRUE(ReadPassIni(serial, password));
        EXPECT_EQ(serial, u"123456789") << "cut to 9 bytes";
        EXPECT_EQ(password, u"a long old password & more") << "old passwords are read whatever their length";
    }
}

TEST_F(CardStateFilesTest, WrittenFileIsProtectedAndReadsBack) {
    ASSERT_TRUE(WritePassIni(QStringLiteral("AB1234"), QStringLiteral("s3cr=t&")));
    const QByteArray content = card.Read("pass.ini");
    // The written form is "serial=AB1234", the line end "\r\r\n", then "pass_protected=" and
    // base64 text, closed by the same line end.
    ASSERT_TRUE(content.startsWith("serial=AB1234\r\r\npass_protected="));
    ASSERT_TRUE(content.endsWith("\r\r\n"));
    EXPECT_FALSE(content.contains("s3cr=t&"));
    // The prefix is 13 + 3 + 15 = 31 bytes and the closing line end is 3, so the base64 text is
    // the middle size - 34 bytes.
    const QByteArray base64 = content.mid(31, content.size() - 34);
    EXPECT_TRUE(QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors)) << base64.constData();

    QString serial, password;
    ASSERT_TRUE(ReadPassIni(serial, password));
    EXPECT_EQ(serial, u"AB1234");
    EXPECT_EQ(password, u"s3cr=t&");
}

TEST_F(CardStateFilesTest, FileOfAnotherUserKeepsTheSerialAndLeavesThePassword) {
    ASSERT_TRUE(WritePassIni(QStringLiteral("AB1234"), QStringLiteral("secret")));
    QTemporaryDir otherUser;
    // In another configuration folder the clear serial is still read. The protected password is
    // not recovered, so the caller's value stays and the call still returns true.
    UseKeysOf(otherUser);
    QString serial, password = QStringLiteral("as it was");
    ASSERT_TRUE(ReadPassIni(serial, password));
    EXPECT_EQ(serial, u"AB1234");
    EXPECT_EQ(password, u"as it was");
}

TEST_F(CardStateFilesTest, DamagedOrPartialFilesChangeOnlyWhatTheyProvide) {
    struct Case {
        QByteArray content;
        const char16_t* serial;
        const char16_t* password;
    };
    // A file without a serial line keeps the old serial while a clear password is read. A serial
    // alone keeps the old password. Base64 that fails to decode, or decodes but does not
    // unprotect, keeps it too. An empty file changes nothing yet still counts as read.
    for (const Case& c : {Case{"name=x\npass=pw\n", u"old", u"pw"}, Case{"serial=S1\n", u"S1", u"old"},
                          Case{"serial=S1\npass_protected=!!notbase64\n", u"S1", u"old"},
                          Case{"serial=S1\npass_protected=AAAA\n", u"S1", u"old"}, Case{"", u"old", u"old"}}) {
        card.Write("pass.ini", c.content);
        QString serial = QStringLiteral("old"), password = QStringLiteral("old");
        ASSERT_TRUE(ReadPassIni(serial, password));
        EXPECT_EQ(serial, QString::fromUtf16(c.serial)) << c.content.constData();
        EXPECT_EQ(password, QString::fromUtf16(c.password)) << c.content.constData();
    }
}

TEST_F(CardStateFilesTest, MissingFileChangesNothing) {
    QString serial = QStringLiteral("s"), password = QStringLiteral("p");
    // Of all the cases here, only the missing file makes ReadPassIni return false.
    EXPECT_FALSE(ReadPassIni(serial, password));
    EXPECT_EQ(serial, u"s");
    EXPECT_EQ(password, u"p");
}

FileEntry Entry(const char* name, std::uint32_t size, unsigned char mark) {
    // The entry starts zeroed, and copying at most size - 1 characters keeps the name terminated.
    // Revision bytes are all mark and digest bytes all mark + 1, so each field can be told apart
    // in the written file.
    FileEntry entry{};
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.size = size;
    std::memset(entry.revision, mark, sizeof entry.revision);
    entry.byRevision = 1;
    std::memset(entry.digest, mark + 1, sizeof entry.digest);
    return entry;
}

TEST_F(CardStateFilesTest, VerDatHoldsTheRecordsInOrderWithLittleEndianSizes) {
    std::vector<FileEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(
            Entry(("DATA\\F" + std::to_string(i) + ".BIN").c_str(), 0x01020300u + i, static_cast<unsigned char>(i)));
    ASSERT_TRUE(WriteVerDat(entries.data(), 10));
    const QByteArray content = card.Read("ver.dat");
    // Ten records in 2840 bytes make 284 bytes per record, with nothing before them.
    ASSERT_EQ(content.size(), 2840);
    EXPECT_EQ(content.mid(284 * 3, 7), "DATA\\F3");
    // Record 3 starts at 852. Its size 0x01020303 sits at offset 248 as 03 03 02 01, lowest byte
    // first. Byte 252 lies in the revision bytes (mark 3) and byte 268 in the digest bytes (mark
    // 4).
    EXPECT_EQ(content.mid(284 * 3 + 248, 4), QByteArray("\x03\x03\x02\x01", 4));
    EXPECT_EQ(static_cast<unsigned char>(content[284 * 3 + 252]), 3);
    EXPECT_EQ(static_cast<unsigned char>(content[284 * 3 + 268]), 4);
}

TEST_F(CardStateFilesTest, VerDatLookupByListedOrBareNameIgnoresATrailingPart) {
    const FileEntry entries[] = {Entry("A.BIN", 1, 1), Entry("DIR\\B.BIN", 2, 2), Entry("C.BIN", 3, 3)};
    ASSERT_TRUE(WriteVerDat(entries, 3));
    // 569 bytes is 2 × 284 + 1.
    card.Write("ver.dat", card.Read("ver.dat").left(569)); // two records and one byte
    CVerDatFile file;
    ASSERT_TRUE(file.Open());
    const auto byListed = file.Find("DIR\\B.BIN");
    ASSERT_TRUE(byListed);
    EXPECT_EQ(byListed->size, 2u);
    // No record has this full name, so the record listed under its last part, A.BIN, is the one
    // found.
    const auto byBare = file.Find("OTHER\\DIR\\A.BIN");
    ASSERT_TRUE(byBare) << "a record under the bare file name matches";
    EXPECT_EQ(byBare->size, 1u);
    EXPECT_FALSE(file.Find("C.BIN")) << "the record cut short is never read";
    EXPECT_TRUE(file.Find("A.BIN")) << "each lookup starts from the beginning";
}

} // namespace
