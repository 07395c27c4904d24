#pragma once

#include <QByteArray>

#include <cstdint>

// A publisher key pair made with libsodium.
struct PublisherKey {
    PublisherKey();
    QByteArray publicKey;
    QByteArray secretKey;
    QByteArray PublicHex() const { return publicKey.toHex(); }
};

// The program with the signature trailer for the version appended, as the signing tool makes it.
QByteArray SignedProgram(const QByteArray& program, std::uint32_t version, const QByteArray& secretKey);
