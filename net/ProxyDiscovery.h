#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The current user's proxy settings, as a browser would use them.
struct UserProxySettings {
    bool autoDetect = false;
    QString pacUrl;      // address of a proxy auto-configuration script; empty when none
    QString staticProxy; // empty when none
};

// A registry-style value: its type and bytes.
struct RegistryValue {
    unsigned type = 0;
    QByteArray bytes;
};
constexpr unsigned REG_BINARY = 3;

// Where a proxy may be configured. Every source that fails or has nothing yields nothing.
class IProxySources {
public:
    virtual ~IProxySources() = default;
    virtual std::optional<UserProxySettings> UserSettings() = 0;
    // Automatic resolution of the proxy for url: by auto-detection, or else by the PAC script.
    virtual std::optional<QString> ProxyForUrl(const QString& url, bool autoDetect, const QString& pacUrl) = 0;
    virtual std::optional<QString> MachineDefault() = 0;
    // The machine's "WinHttpSettings" value; wow64 when a 32-bit process runs on 64-bit Windows.
    virtual std::optional<RegistryValue> WinHttpSettings() = 0;
    virtual bool IsWow64Process() = 0;
};

// The sources of this platform.
IProxySources& SystemProxySources();

// The first proxy found: the user's static proxy, over auto-detection, over the PAC address; then the
// machine default; then the WinHttpSettings value. False, with proxy untouched, when none is found.
bool DiscoverProxy(QString& proxy);
bool DiscoverProxy(IProxySources& sources, const QString& baseUrl, QString& proxy);

// The proxy text of a WinHttpSettings value when the value passes every check (type, size, header
// word 24, or 40 under WOW64, second word 0, flag bit 2, text length below 1024 and inside the value).
bool ReadWinHttpSettingsProxy(const RegistryValue& value, bool wow64, QString& proxy);
