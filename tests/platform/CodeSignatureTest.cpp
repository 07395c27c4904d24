/*
 * Signs test programs with throwaway publisher keys and checks that VerifySignedFile returns the
 * signed version only for an intact file whose signature matches a key in the given list, and no
 * version for each kind of damage. SignedVersion reads the version field without checking the
 * signature. TrustedPublisherKeys takes extra keys from an environment variable and reads it on
 * each call.
 */
#include "platform/CodeSignature.h"
#include "tests/support/Signing.h"
#include "tests/support/TempCard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

TEST(CodeSignatureTest, OnlyAnIntactFileSignedByATrustedKeyVerifiesAndNamesItsVersion) {
    TempCard card;
    const PublisherKey trusted, other;
    const QByteArray program = "\x7f"
                               "ELF program bytes";
    const QByteArray signedProgram = SignedProgram(program, 311, trusted.secretKey);
    QByteArray changed = signedProgram;
    changed[3] = 'X';
    QByteArray otherVersion = signedProgram;
    // 311 is 0x137; setting its low byte to 0x40 gives 0x140, so the version is stored
    // little-endian starting at program.size() + 8.
    otherVersion[program.size() + 8] = '\x40'; // the version field: 311 becomes 320
    // Larger than the blocks the check reads, with a change in the last block.
    QByteArray large(600 * 1024 + 5, 'p');
    const QByteArray signedLarge = SignedProgram(large, 400, trusted.secretKey);
    QByteArray largeChanged = signedLarge;
    // The file is 614405 bytes; only its last byte is altered, so a check that stops before the
    // end would miss the change.
    largeChanged[large.size() - 1] = 'q';
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QByteArray> keys;
        std::optional<std::uint32_t> version;
    };
    const Case cases[] = {
        {"signed by a trusted key", signedProgram, {other.publicKey, trusted.publicKey}, 311},
        {"large file", signedLarge, {trusted.publicKey}, 400},
        {"large file, last block changed", largeChanged, {trusted.publicKey}, std::nullopt},
        {"unsigned", program, {trusted.publicKey}, std::nullopt},
        {"signed by another key", SignedProgram(program, 311, other.secretKey), {trusted.publicKey}, std::nullopt},
        {"one byte changed", changed, {trusted.publicKey}, std::nullopt},
        {"version changed", otherVersion, {trusted.publicKey}, std::nullopt},
        {"trailer cut", signedProgram.left(signedProgram.size() - 1), {trusted.publicKey}, std::nullopt},
        {"no trusted key", signedProgram, {}, std::nullopt},
        {"empty file", {}, {trusted.publicKey}, std::nullopt},
    };
    for (const Case& c : cases) {
        card.Write("client", c.bytes);
        EXPECT_EQ(platform::VerifySignedFile("client", c.keys), c.version) << c.name;
    }
    // The loop ended on the empty file, which has no version to read.
    EXPECT_EQ(platform::SignedVersion("client"), std::nullopt);
    card.Write("client", otherVersion);
    EXPECT_EQ(platform::SignedVersion("client"), 320u) << "read without the signature";
}

TEST(CodeSignatureTest, TrustedKeysComeFromTheEnvironmentToo) {
    const PublisherKey key;
    // Keys are comma-separated hex; the invalid entry is skipped without losing the valid one.
    setenv("QUELMAR_TRUSTED_KEYS", (key.publicKey.toHex() + ", nothex").constData(), 1);
    EXPECT_TRUE(platform::TrustedPublisherKeys().contains(key.publicKey));
    unsetenv("QUELMAR_TRUSTED_KEYS");
    // After unsetting, the key is gone, which shows the variable is read again on each call.
    EXPECT_FALSE(platform::TrustedPublisherKeys().contains(key.publicKey));
}

} // namespace
