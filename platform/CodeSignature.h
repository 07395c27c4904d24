#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// A signed program file ends with a fixed trailer: the magic "QLMRSIG2", the program's version number
// (4 bytes, little-endian), the signing key's id (the first 8 bytes of its public key) and an Ed25519ph
// signature (libsodium's multi-part form, over a SHA-512 of the message) of every byte before the
// signature: the program, the magic, the version and the key id. The version is thus bound to the
// program, and a file is checked block by block, never whole in memory.
constexpr int kSignatureTrailerSize = 8 + 4 + 8 + 64;

// Publisher keys trusted to sign the client: the build's setting plus QUELMAR_TRUSTED_KEYS (hex
// Ed25519 public keys separated by commas or spaces). Without one, nothing verifies.
QList<QByteArray> TrustedPublisherKeys();

// The signed version when the file carries a valid signature by one of the keys; nothing otherwise.
std::optional<std::uint32_t> VerifySignedFile(const std::filesystem::path& file, const QList<QByteArray>& trustedKeys);
std::optional<std::uint32_t> VerifySignedFile(const std::filesystem::path& file);

// The version a file's trailer names, signature unchecked (for a publisher's own bookkeeping).
std::optional<std::uint32_t> SignedVersion(const std::filesystem::path& file);

// Appends the trailer for the version to a file, signed with a 64-byte libsodium secret key.
bool SignFile(const std::filesystem::path& file, std::uint32_t version, const QByteArray& secretKey);

} // namespace platform
