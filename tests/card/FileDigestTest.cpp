/*
 * Checks the MD5 of card files and of data fed through CMd5Pipe. ComputeFileMd5 takes a card path
 * with backslashes and must match QCryptographicHash for any file size. On failure the 16-byte
 * buffer is left untouched. The pipe takes data in uneven pieces and hands back the digest from
 * Final.
 */
#include "card/FileDigest.h"
#include "card/Md5Pipe.h"
#include "tests/support/TempCard.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

QByteArray Hex(const std::array<unsigned char, 16>& digest) {
    // 16 bytes give 32 lowercase hex digits, the form the expected values use.
    return QByteArray(reinterpret_cast<const char*>(digest.data()), 16).toHex();
}

TEST(FileDigestTest, EmptyFileHasTheDigestOfNoBytes) {
    TempCard card;
    card.Write("empty.bin", {});
    std::array<unsigned char, 16> digest{};
    // An empty file still succeeds, with the well-known MD5 of no input.
    ASSERT_TRUE(ComputeFileMd5("empty.bin", digest.data()));
    EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FileDigestTest, WholeContentIsHashedInAnyBlockSize) {
    TempCard card;
    // One small size and one just over a mebibyte that is not a round multiple. Each file is
    // written under "/" and read back through a backslash path.
    for (int size : {2048, 1024 * 1024 + 3}) {
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i)
            content[i] = static_cast<char>(i * 31 + 7);
        card.Write("DATA/A01.BIN", content);
        std::array<unsigned char, 16> digest{};
        ASSERT_TRUE(ComputeFileMd5("DATA\\A01.BIN", digest.data()));
        EXPECT_EQ(Hex(digest), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()) << size;
    }
}

TEST(FileDigestTest, MissingFileOrFolderLeavesTheBufferUntouched) {
    TempCard card;
    std::filesystem::create_directory("folder");
    std::array<unsigned char, 16> digest;
    // 0xAB in every byte marks the buffer, so any write made on failure would show.
    digest.fill(0xAB);
    EXPECT_FALSE(ComputeFileMd5("missing.bin", digest.data()));
    EXPECT_FALSE(ComputeFileMd5("folder", digest.data()));
    for (unsigned char byte : digest)
        EXPECT_EQ(byte, 0xAB);
}

TEST(FileDigestTest, NonAsciiNameOpensTheFileOfThatName) {
    TempCard card;
    card.Write("データ/説明.pdf", "abc");
    std::array<unsigned char, 16> digest{};
    ASSERT_TRUE(ComputeFileMd5("データ\\説明.pdf", digest.data()));
    EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5PipeTest, DigestOfPiecesFedFasterThanHashedIsTheWholeDigest) {
    // More than the pipe's blocks hold, in uneven pieces, so that the feeder waits for the hasher.
    QByteArray content(static_cast<qsizetype>(CMd5Pipe::kBlockSize * (CMd5Pipe::kBlocks + 2) + 12345), '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 + (i >> 13));
    CMd5Pipe pipe;
    // Piece sizes follow piece * 3 % 70001 + 1, giving 1, 4, 13, 40, 121 and so on up to 70001.
    // The last piece is cut to what is left.
    for (qsizetype at = 0, piece = 1; at < content.size(); at += piece, piece = piece * 3 % 70001 + 1)
        pipe.Update(content.constData() + at, static_cast<std::size_t>(std::min(piece, content.size() - at)));
    std::array<unsigned char, 16> digest{};
    ASSERT_TRUE(pipe.Final(digest.data()));
    EXPECT_EQ(Hex(digest), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

} // namespace
