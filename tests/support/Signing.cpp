/*
 * Test helpers for signed programs. PublisherKey makes a fresh libsodium signing key pair.
 * SignedProgram writes the bytes to a temporary file, signs it with platform::SignFile and reads
 * the signed file back.
 */
#include "tests/support/Signing.h"

#include "platform/CodeSignature.h"

#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

PublisherKey::PublisherKey() {
    // If libsodium fails to initialize, both keys stay empty.
    if (sodium_init() < 0)
        return;
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
}

QByteArray SignedProgram(const QByteArray& program, std::uint32_t version, const QByteArray& secretKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    QFile file(path);
    // A failed write, signature or reopen returns an empty array. The temporary folder goes away
    // when dir leaves scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(program) != program.size())
        return {};
    file.close();
    if (!platform::SignFile(path.toStdString(), version, secretKey) || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
