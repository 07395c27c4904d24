/*
 * Picks a proxy from an IProxySources in a fixed precedence and stops at the first non-empty text.
 * It also decodes the proxy text stored in a binary WinHttpSettings value. The parameterless
 * DiscoverProxy binds the platform's sources and the server base URL used for automatic
 * resolution.
 */
#include "net/ProxyDiscovery.h"

#include "net/ServerAddresses.h"

namespace {

// Reads four bytes as a little-endian word: 18 00 00 00 gives 24. The caller ensures that offset +
// 4 fits.
std::uint32_t Word(const QByteArray& bytes, qsizetype offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

} // namespace

bool ReadWinHttpSettingsProxy(const RegistryValue& value, bool wow64, QString& proxy) {
    const QByteArray& bytes = value.bytes;
    if (value.type != REG_BINARY || bytes.size() < 20)
        return false;
    const std::uint32_t expectedHeader = wow64 ? 40 : 24;
    // The text length is at offset 12 and the text starts at 16, so a length of 5 needs at least
    // 21 bytes.
    const std::uint64_t length = Word(bytes, 12);
    if (Word(bytes, 0) != expectedHeader || Word(bytes, 4) != 0 || (Word(bytes, 8) & 2) == 0)
        return false;
    if (length + 16 > static_cast<std::uint64_t>(bytes.size()) || length >= 1024)
        return false;
    // One byte per character, widened as it is.
    proxy = QString::fromLatin1(bytes.constData() + 16, static_cast<qsizetype>(length));
    return true;
}

bool DiscoverProxy(IProxySources& sources, const QString& baseUrl, QString& proxy) {
    QString result;
    if (const auto user = sources.UserSettings()) {
        if (!user->staticProxy.isEmpty()) {
            result = user->staticProxy;
        } else if (user->autoDetect || !user->pacUrl.isEmpty()) {
            if (const auto resolved = sources.ProxyForUrl(baseUrl, user->autoDetect, user->pacUrl))
                result = *resolved;
        }
    }
    if (result.isEmpty()) {
        if (const auto machine = sources.MachineDefault())
            result = *machine;
    }
    if (result.isEmpty()) {
        if (const auto value = sources.WinHttpSettings()) {
            QString fromValue;
            if (ReadWinHttpSettingsProxy(*value, sources.IsWow64Process(), fromValue))
                result = fromValue;
        }
    }
    if (result.isEmpty())
        return false;
    proxy = result;
    return true;
}

bool DiscoverProxy(QString& proxy) {
    return DiscoverProxy(SystemProxySources(), server::BaseUrl(), proxy);
}
