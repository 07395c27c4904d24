#include "platform/CodeSignature.h"
#include "tests/support/TempCard.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct KeyPair {
    KeyPair() {
        EXPECT_GE(sodium_init(), 0);
        publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray publicKey;
    QByteArray secretKey;
};

TEST(CodeSignatureTest, OnlyAnIntactFileSignedByATrustedKeyVerifies) {
    TempCard card;
    const KeyPair trusted, other;
    const QByteArray program = "\x7f"
                               "ELF program bytes";
    const QByteArray signedProgram = program + *platform::SignatureTrailer(program, trusted.secretKey);
    QByteArray changed = signedProgram;
    changed[3] = 'X';
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QByteArray> keys;
        bool valid;
    };
    const Case cases[] = {
        {"signed by a trusted key", signedProgram, {other.publicKey, trusted.publicKey}, true},
        {"unsigned", program, {trusted.publicKey}, false},
        {"signed by another key",
         program + *platform::SignatureTrailer(program, other.secretKey),
         {trusted.publicKey},
         false},
        {"one byte changed", changed, {trusted.publicKey}, false},
        {"trailer cut", signedProgram.left(signedProgram.size() - 1), {trusted.publicKey}, false},
        {"no trusted key", signedProgram, {}, false},
        {"empty file", {}, {trusted.publicKey}, false},
    };
    for (const Case& c : cases) {
        card.Write("client", c.bytes);
        EXPECT_EQ(platform::VerifySignedFile("client", c.keys), c.valid) << c.name;
    }
}

TEST(CodeSignatureTest, TrustedKeysComeFromTheEnvironmentToo) {
    const KeyPair key;
    setenv("QUELMAR_TRUSTED_KEYS", (key.publicKey.toHex() + ", nothex").constData(), 1);
    EXPECT_TRUE(platform::TrustedPublisherKeys().contains(key.publicKey));
    unsetenv("QUELMAR_TRUSTED_KEYS");
    EXPECT_FALSE(platform::TrustedPublisherKeys().contains(key.publicKey));
}

} // namespace
