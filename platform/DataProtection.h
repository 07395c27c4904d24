#pragma once

#include <QByteArray>

#include <optional>

namespace platform {

// Per-user data protection: bytes protected here can be unprotected only by the same user on the same
// computer. Both return nothing on any failure (no key, bytes of another user or computer, damage).
std::optional<QByteArray> ProtectData(const QByteArray& plain);
std::optional<QByteArray> UnprotectData(const QByteArray& protectedBytes);

} // namespace platform
