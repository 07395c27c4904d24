// Signs client releases for the self-update.
//
//   quelmar-sign keygen <secret-key-file>     makes a key pair; prints the public key (hex) to trust
//   quelmar-sign sign <secret-key-file> <file> appends the signature trailer to the file
//   quelmar-sign verify <public-key-hex> <file> exit status 0 when the file's signature is valid
#include "platform/CodeSignature.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sodium.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: quelmar-sign keygen <secret-key-file>\n"
                         "       quelmar-sign sign <secret-key-file> <file>\n"
                         "       quelmar-sign verify <public-key-hex> <file>\n");
    return 2;
}

int KeyGen(const char* secretKeyFile) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    QFile file(QString::fromLocal8Bit(secretKeyFile));
    if (file.exists() || !file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: exists already or cannot be created\n", secretKeyFile);
        return 1;
    }
    ::chmod(secretKeyFile, 0600);
    file.write(QByteArray(reinterpret_cast<const char*>(secretKey), sizeof secretKey).toHex() + '\n');
    sodium_memzero(secretKey, sizeof secretKey);
    std::printf("%s\n", QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toHex().constData());
    return 0;
}

int Sign(const char* secretKeyFile, const char* target) {
    QFile keyFile(QString::fromLocal8Bit(secretKeyFile));
    QFile file(QString::fromLocal8Bit(target));
    if (!keyFile.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot read the key or open the file\n");
        return 1;
    }
    const auto trailer = platform::SignatureTrailer(file.readAll(), QByteArray::fromHex(keyFile.readAll().trimmed()));
    if (!trailer) {
        std::fprintf(stderr, "%s: not a secret key\n", secretKeyFile);
        return 1;
    }
    file.seek(file.size());
    return file.write(*trailer) == trailer->size() && file.flush() ? 0 : 1;
}

int Verify(const char* publicKeyHex, const char* target) {
    const QByteArray key = QByteArray::fromHex(publicKeyHex);
    return platform::VerifySignedFile(target, {key}) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0)
        return 1;
    const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (command == "keygen" && argc == 3)
        return KeyGen(argv[2]);
    if (command == "sign" && argc == 4)
        return Sign(argv[2], argv[3]);
    if (command == "verify" && argc == 4)
        return Verify(argv[2], argv[3]);
    return Usage();
}
