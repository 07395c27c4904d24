// The user's key: 32 random bytes in $XDG_CONFIG_HOME/quelmar/protection.key (mode 0600), created on
// first use. Protected bytes: version byte, 24-byte nonce, XChaCha20-Poly1305 ciphertext with its tag.
#include "platform/DataProtection.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {

namespace {

// First byte of each protected blob; UnprotectData rejects any other value before loading the key.
constexpr unsigned char kVersion = 1;
// Authenticated but never stored. sizeof minus 1 leaves out the terminating NUL. Changing this
// text makes every earlier blob fail to decrypt.
constexpr char kAdditionalData[] = "quelmar protected data v1";
constexpr size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// XDG_CONFIG_HOME is used only when it is absolute. Otherwise HOME=/home/u gives
// /home/u/.config/quelmar/protection.key. With neither set, the empty path makes LoadKey fail.
std::filesystem::path KeyPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config != nullptr && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    return base / "quelmar" / "protection.key";
}

// O_NOFOLLOW refuses a symbolic link as the key file. A single read of fewer than kKeySize bytes
// counts as no key.
bool ReadKey(const std::filesystem::path& path, unsigned char key[kKeySize]) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::read(fd, key, kKeySize);
    ::close(fd);
    return n == static_cast<ssize_t>(kKeySize);
}

// The existing key, or a new one when the user has none yet (only when create is set).
bool LoadKey(unsigned char key[kKeySize], bool create) {
    const std::filesystem::path path = KeyPath();
    if (path.empty())
        return false;
    if (ReadKey(path, key))
        return true;
    if (!create)
        return false;
    // Missing parent folders are created; an error here means no key can be made.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return false;
    // O_EXCL lets only one process create the file. A process that loses that race reads the
    // winner's key instead of writing its own.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return ReadKey(path, key); // another process made it first
    randombytes_buf(key, kKeySize);
    const bool written = ::write(fd, key, kKeySize) == static_cast<ssize_t>(kKeySize) && ::fsync(fd) == 0;
    ::close(fd);
    // A failed write or fsync removes the file, so a partial key is never read later.
    if (!written)
        ::unlink(path.c_str());
    return written;
}

bool Ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

// Output is 1 + 24 + n + 16 bytes: 10 plain bytes give 51. A fresh random nonce per call makes
// equal inputs protect differently. This call may create the user's key.
std::optional<QByteArray> ProtectData(const QByteArray& plain) {
    unsigned char key[kKeySize];
    if (!Ready() || !LoadKey(key, true))
        return std::nullopt;
    QByteArray out(static_cast<qsizetype>(1 + kNonceSize + plain.size() + kTagSize), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = kVersion;
    randombytes_buf(bytes + 1, kNonceSize);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        bytes + 1 + kNonceSize, &length, reinterpret_cast<const unsigned char*>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), reinterpret_cast<const unsigned char*>(kAdditionalData),
        sizeof kAdditionalData - 1, nullptr, bytes + 1, key);
    // The key is wiped from the stack before returning.
    sodium_memzero(key, sizeof key);
    return out;
}

// The smallest valid blob is 41 bytes (empty plaintext). Size and version are checked before the
// key is loaded. create is false, so unprotecting never makes a key.
std::optional<QByteArray> UnprotectData(const QByteArray& protectedBytes) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(protectedBytes.constData());
    const size_t size = static_cast<size_t>(protectedBytes.size());
    if (size < 1 + kNonceSize + kTagSize || bytes[0] != kVersion)
        return std::nullopt;
    unsigned char key[kKeySize];
    if (!Ready() || !LoadKey(key, false))
        return std::nullopt;
    // Plaintext length is the blob size minus 41.
    QByteArray plain(static_cast<qsizetype>(size - 1 - kNonceSize - kTagSize), '\0');
    unsigned long long length = 0;
    const int result = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr, bytes + 1 + kNonceSize, size - 1 - kNonceSize,
        reinterpret_cast<const unsigned char*>(kAdditionalData), sizeof kAdditionalData - 1, bytes + 1, key);
    sodium_memzero(key, sizeof key);
    // A nonzero result means the tag, the additional data or the key did not match, for example a
    // blob from another user's key.
    if (result != 0)
        return std::nullopt;
    return plain;
}

} // namespace platform
