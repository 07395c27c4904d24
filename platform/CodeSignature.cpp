/*
 * Appends and checks an Ed25519 signature trailer on program files, using libsodium's multi-part
 * signing. SignFile and VerifySignedFile build the same message: every content byte, fed in blocks
 * by HashContent, then the trailer's magic, version and key id. The signature follows those bytes
 * in the file. ReadTrailer finds the trailer from the file size alone, so the content length is
 * the file size minus kSignatureTrailerSize. Trusted public keys come from TrustedPublisherKeys
 * and are matched to a trailer by its key id before the costly check runs.
 */
#include "platform/CodeSignature.h"

#include "platform/AtomicFile.h"

#include <QRegularExpression>
#include <QString>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr char kMagic[] = "QLMRSIG2";
constexpr int kMagicSize = 8;
constexpr int kVersionSize = 4;
constexpr int kKeyIdSize = 8;
constexpr int kSignedTrailerSize = kMagicSize + kVersionSize + kKeyIdSize; // the trailer before the signature
// Read buffer for HashContent: content of 600 KiB is fed as 256, 256 and 88 KiB.
constexpr std::size_t kBlock = 256 * 1024;

// sodium_init runs once per process through the function-local static. It returns 1 when libsodium
// is already initialised, so only a negative result counts as failure, and that failure blocks
// every signing and checking call.
bool Ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Keeps only strings that decode to exactly crypto_sign_PUBLICKEYBYTES bytes and skips keys
// already listed. A key named by both sources is therefore tried once, in the order first seen.
void AddKeys(const QString& text, QList<QByteArray>& keys) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString& hex : text.split(separators, Qt::SkipEmptyParts)) {
        const QByteArray key = QByteArray::fromHex(hex.toLatin1());
        if (key.size() == crypto_sign_PUBLICKEYBYTES && !keys.contains(key))
            keys.append(key);
    }
}

// Loops because read may return fewer bytes than asked. End of file (0) or an error (-1) before
// all bytes arrive gives false.
bool ReadAll(int fd, unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Feeds the first `size` bytes of the file into the signature state, one block at a time.
bool HashContent(int fd, off_t size, crypto_sign_state& state) {
    std::vector<unsigned char> block(kBlock);
    // Seeks to the start itself, because callers have just left the offset at the trailer.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    while (size > 0) {
        const std::size_t count = std::min<std::size_t>(block.size(), static_cast<std::size_t>(size));
        if (!ReadAll(fd, block.data(), count))
            return false;
        crypto_sign_update(&state, block.data(), count);
        size -= static_cast<off_t>(count);
    }
    return true;
}

// Version reads bytes 8 to 11 little-endian: 04 03 02 01 gives 0x01020304. The last byte is cast
// first because a promoted int of 0x80 shifted by 24 would overflow. contentSize is where the
// trailer starts.
struct Trailer {
    unsigned char bytes[kSignatureTrailerSize];
    off_t contentSize = 0;
    std::uint32_t Version() const {
        return bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) | (static_cast<std::uint32_t>(bytes[11]) << 24);
    }
    const unsigned char* KeyId() const { return bytes + kMagicSize + kVersionSize; }
    const unsigned char* Signature() const { return bytes + kSignedTrailerSize; }
};

// Fails on a file shorter than a trailer or on a trailer without the magic. No signature is
// checked here.
std::optional<Trailer> ReadTrailer(int fd) {
    struct stat info;
    Trailer trailer;
    if (::fstat(fd, &info) != 0 || info.st_size < kSignatureTrailerSize)
        return std::nullopt;
    // A 1084-byte file has its 84-byte trailer at offset 1000, so its content is the first 1000
    // bytes.
    trailer.contentSize = info.st_size - kSignatureTrailerSize;
    if (::lseek(fd, trailer.contentSize, SEEK_SET) != trailer.contentSize ||
        !ReadAll(fd, trailer.bytes, sizeof trailer.bytes) || std::memcmp(trailer.bytes, kMagic, kMagicSize) != 0)
        return std::nullopt;
    return trailer;
}

} // namespace

QList<QByteArray> TrustedPublisherKeys() {
    QList<QByteArray> keys;
    AddKeys(QStringLiteral(QUELMAR_BUILD_TRUSTED_KEYS), keys);
    AddKeys(qEnvironmentVariable("QUELMAR_TRUSTED_KEYS"), keys);
    return keys;
}

std::optional<std::uint32_t> VerifySignedFile(const std::filesystem::path& path, const QList<QByteArray>& trustedKeys) {
    // With an empty key list nothing can verify, so the function returns before opening the file.
    if (!Ready() || trustedKeys.isEmpty())
        return std::nullopt;
    const CFileHandle file = OpenRegularFile(path);
    const auto trailer = file.IsOpen() ? ReadTrailer(file.Get()) : std::nullopt;
    if (!trailer)
        return std::nullopt;
    for (const QByteArray& key : trustedKeys) {
        // Only keys whose first kKeyIdSize bytes equal the trailer's key id are checked. Each gets
        // a fresh state, and HashContent rereads the content from offset 0.
        if (std::memcmp(key.constData(), trailer->KeyId(), kKeyIdSize) != 0)
            continue;
        crypto_sign_state state;
        crypto_sign_init(&state);
        // A read failure ends the whole check without trying the remaining keys.
        if (!HashContent(file.Get(), trailer->contentSize, state))
            return std::nullopt;
        // The magic, version and key id are fed after the content, in the same order SignFile
        // used. The version is returned only once the signature checks out.
        crypto_sign_update(&state, trailer->bytes, kSignedTrailerSize);
        if (crypto_sign_final_verify(&state, trailer->Signature(),
                                     reinterpret_cast<const unsigned char*>(key.constData())) == 0)
            return trailer->Version();
    }
    return std::nullopt;
}

std::optional<std::uint32_t> VerifySignedFile(const std::filesystem::path& file) {
    return VerifySignedFile(file, TrustedPublisherKeys());
}

// Needs no sodium_init, since it only reads the trailer; a forged trailer passes here.
std::optional<std::uint32_t> SignedVersion(const std::filesystem::path& path) {
    const CFileHandle file = OpenRegularFile(path);
    const auto trailer = file.IsOpen() ? ReadTrailer(file.Get()) : std::nullopt;
    return trailer ? std::optional(trailer->Version()) : std::nullopt;
}

bool SignFile(const std::filesystem::path& path, std::uint32_t version, const QByteArray& secretKey) {
    if (!Ready() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return false;
    // The size taken by fstat fixes both the signed range and the offset the trailer is written
    // at. Any bytes already in the file, including an earlier trailer, are signed as content.
    const CFileHandle file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct stat info;
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0)
        return false;
    unsigned char trailer[kSignatureTrailerSize];
    std::memcpy(trailer, kMagic, kMagicSize);
    // Little-endian: version 0x01020304 is stored as 04 03 02 01, the order Trailer::Version reads
    // back.
    for (int i = 0; i < kVersionSize; ++i)
        trailer[kMagicSize + i] = static_cast<unsigned char>(version >> (8 * i));
    // libsodium's secret key holds the public key in its second half.
    std::memcpy(trailer + kMagicSize + kVersionSize,
                secretKey.constData() + crypto_sign_SECRETKEYBYTES - crypto_sign_PUBLICKEYBYTES, kKeyIdSize);
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!HashContent(file.Get(), info.st_size, state))
        return false;
    crypto_sign_update(&state, trailer, kSignedTrailerSize);
    crypto_sign_final_create(&state, trailer + kSignedTrailerSize, nullptr,
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
    // True only when the whole trailer is written at the old end, growing the file by
    // kSignatureTrailerSize bytes, and fsync succeeds.
    return ::lseek(file.Get(), info.st_size, SEEK_SET) == info.st_size &&
           ::write(file.Get(), trailer, sizeof trailer) == static_cast<ssize_t>(sizeof trailer) &&
           ::fsync(file.Get()) == 0;
}

} // namespace platform
