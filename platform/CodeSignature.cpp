#include "platform/CodeSignature.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <sodium.h>

namespace platform {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QLMRSIG1");
constexpr int kKeyIdSize = 8;

bool Ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void AddKeys(const QString& text, QList<QByteArray>& keys) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString& hex : text.split(separators, Qt::SkipEmptyParts)) {
        const QByteArray key = QByteArray::fromHex(hex.toLatin1());
        if (key.size() == crypto_sign_PUBLICKEYBYTES && !keys.contains(key))
            keys.append(key);
    }
}

} // namespace

QList<QByteArray> TrustedPublisherKeys() {
    QList<QByteArray> keys;
    AddKeys(QStringLiteral(QUELMAR_BUILD_TRUSTED_KEYS), keys);
    AddKeys(qEnvironmentVariable("QUELMAR_TRUSTED_KEYS"), keys);
    return keys;
}

bool VerifySignedFile(const std::filesystem::path& path, const QList<QByteArray>& trustedKeys) {
    if (!Ready() || trustedKeys.isEmpty())
        return false;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kSignatureTrailerSize)
        return false;
    const qsizetype contentSize = bytes.size() - kSignatureTrailerSize;
    const QByteArray trailer = bytes.mid(contentSize);
    if (!trailer.startsWith(kMagic))
        return false;
    const QByteArray keyId = trailer.mid(kMagic.size(), kKeyIdSize);
    const auto* signature = reinterpret_cast<const unsigned char*>(trailer.constData()) + kMagic.size() + kKeyIdSize;
    for (const QByteArray& key : trustedKeys) {
        if (!key.startsWith(keyId))
            continue;
        if (crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                        static_cast<unsigned long long>(contentSize),
                                        reinterpret_cast<const unsigned char*>(key.constData())) == 0)
            return true;
    }
    return false;
}

bool VerifySignedFile(const std::filesystem::path& file) {
    return VerifySignedFile(file, TrustedPublisherKeys());
}

std::optional<QByteArray> SignatureTrailer(const QByteArray& content, const QByteArray& secretKey) {
    if (!Ready() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return std::nullopt;
    unsigned char signature[crypto_sign_BYTES];
    const auto* key = reinterpret_cast<const unsigned char*>(secretKey.constData());
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(content.constData()),
                         static_cast<unsigned long long>(content.size()), key);
    // libsodium's secret key holds the public key in its second half.
    const QByteArray publicKey = secretKey.mid(crypto_sign_SECRETKEYBYTES - crypto_sign_PUBLICKEYBYTES);
    return kMagic + publicKey.left(kKeyIdSize) + QByteArray(reinterpret_cast<const char*>(signature), sizeof signature);
}

} // namespace platform
