// Signs client releases for the self-update.
//
//   quelmar-sign keygen <secret-key-file>     makes a key pair; prints the public key (hex) to trust
//   quelmar-sign sign <secret-key-file> <file> <version>
//                                              appends the signature trailer, binding the client's
//                                              version number (310 for 3.1.0) to the file
//   quelmar-sign verify <public-key-hex> <file> exit status 0 and the signed version printed when the
//                                              file's signature is valid
#include "platform/CodeSignature.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <sodium.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: quelmar-sign keygen <secret-key-file>\n"
                         "       quelmar-sign sign <secret-key-file> <file> <version>\n"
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

// The version number a tool program reports ("quelmar 3.1.1" gives 311), or 0 when it reports none.
uint ReportedVersion(const char* program) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(program), {QStringLiteral("--version")});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return 0;
    }
    static const QRegularExpression pattern(QStringLiteral("^quelmar (\\d+)\\.(\\d+)\\.(\\d+)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? (match.captured(1) + match.captured(2) + match.captured(3)).toUInt() : 0;
}

int Sign(const char* secretKeyFile, const char* target, const char* versionText) {
    bool isNumber = false;
    const uint version = QByteArray(versionText).toUInt(&isNumber);
    if (!isNumber || version == 0) {
        std::fprintf(stderr, "%s: not a version number\n", versionText);
        return 1;
    }
    // The number signed must be the one the program logs in with: otherwise every client would take it
    // for newer than itself and hand over to it again and again.
    const uint reported = ReportedVersion(target);
    if (reported != 0 && reported != version) {
        std::fprintf(stderr, "%s reports version %u, not %u\n", target, reported, version);
        return 1;
    }
    QFile keyFile(QString::fromLocal8Bit(secretKeyFile));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read\n", secretKeyFile);
        return 1;
    }
    if (!platform::SignFile(target, version, QByteArray::fromHex(keyFile.readAll().trimmed()))) {
        std::fprintf(stderr, "cannot sign %s with %s\n", target, secretKeyFile);
        return 1;
    }
    return 0;
}

int Verify(const char* publicKeyHex, const char* target) {
    const QByteArray key = QByteArray::fromHex(publicKeyHex);
    const auto version = platform::VerifySignedFile(target, {key});
    if (!version)
        return 1;
    std::printf("%u\n", *version);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0)
        return 1;
    const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (command == "keygen" && argc == 3)
        return KeyGen(argv[2]);
    if (command == "sign" && argc == 5)
        return Sign(argv[2], argv[3], argv[4]);
    if (command == "verify" && argc == 4)
        return Verify(argv[2], argv[3]);
    return Usage();
}
