#pragma once

#include <QByteArray>
#include <QList>

#include <filesystem>
#include <optional>

namespace platform {

// A signed program file ends with a fixed trailer: the magic "QLMRSIG1", the signing key's id (the
// first 8 bytes of its public key) and the Ed25519 signature of every byte before the trailer.
constexpr int kSignatureTrailerSize = 8 + 8 + 64;

// Publisher keys trusted to sign the client: the build's setting plus QUELMAR_TRUSTED_KEYS (hex
// Ed25519 public keys separated by commas or spaces). Without one, nothing verifies.
QList<QByteArray> TrustedPublisherKeys();

// True when the file carries a valid signature by one of the keys.
bool VerifySignedFile(const std::filesystem::path& file, const QList<QByteArray>& trustedKeys);
bool VerifySignedFile(const std::filesystem::path& file);

// The trailer for content signed with a 64-byte libsodium secret key.
std::optional<QByteArray> SignatureTrailer(const QByteArray& content, const QByteArray& secretKey);

} // namespace platform
