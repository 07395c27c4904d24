// The proxy sources of a Linux desktop: the user's http_proxy / HTTP_PROXY and the GNOME desktop's
// proxy settings, automatic resolution through libproxy where installed, the machine default from
// /etc/environment. There is no registry.
#include "net/ProxyDiscovery.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace {

// Reads one GNOME proxy setting; nothing when gsettings or the schema is missing.
std::optional<QString> GnomeSetting(const QString& schema, const QString& key) {
    // Without gsettings on the path there is no value at all.
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), schema, key});
    // gsettings gets two seconds; a hung or failing call gives nothing rather than a partial
    // answer.
    if (!process.waitForFinished(2000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    QString value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // gsettings prints strings in single quotes, e.g. 'manual', and these are stripped; numbers
    // such as 8080 come back bare.
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    return value;
}

class PosixProxySources : public IProxySources {
public:
    std::optional<UserProxySettings> UserSettings() override {
        UserProxySettings settings;
        // The lower-case name is read first. The first non-empty value is returned with no other
        // field filled.
        for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
            settings.staticProxy = qEnvironmentVariable(name);
            if (!settings.staticProxy.isEmpty())
                return settings;
        }
        const QString schema = QStringLiteral("org.gnome.system.proxy");
        const auto mode = GnomeSetting(schema, QStringLiteral("mode"));
        // Without GNOME settings the result is still present but empty, so DiscoverProxy goes on
        // to the machine default.
        if (!mode)
            return settings;
        // Only manual and auto modes fill anything; "none" or any other mode leaves all fields
        // empty.
        if (*mode == u"manual") {
            const QString httpSchema = QStringLiteral("org.gnome.system.proxy.http");
            const auto host = GnomeSetting(httpSchema, QStringLiteral("host"));
            const auto port = GnomeSetting(httpSchema, QStringLiteral("port"));
            if (host && !host->isEmpty())
                settings.staticProxy = port && *port != u"0" ? *host + u':' + *port : *host;
        } else if (*mode == u"auto") {
            const auto pac = GnomeSetting(schema, QStringLiteral("autoconfig-url"));
            // Auto mode with an empty autoconfig-url means auto-detection; otherwise only the PAC
            // address is passed on.
            if (pac && !pac->isEmpty())
                settings.pacUrl = *pac;
            else
                settings.autoDetect = true;
        }
        return settings;
    }

    // The autoDetect and pacUrl arguments are unused here.
    std::optional<QString> ProxyForUrl(const QString& url, bool, const QString&) override {
        // libproxy applies the desktop's own rules (auto-detection or the PAC script) itself.
        using Factory = void*;
        // libproxy is loaded for each query and closed afterwards; when it is absent, nothing is
        // resolved.
        void* library = dlopen("libproxy.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return std::nullopt;
        auto create = reinterpret_cast<Factory (*)()>(dlsym(library, "px_proxy_factory_new"));
        auto query = reinterpret_cast<char** (*)(Factory, const char*)>(dlsym(library, "px_proxy_factory_get_proxies"));
        auto release = reinterpret_cast<void (*)(Factory)>(dlsym(library, "px_proxy_factory_free"));
        std::optional<QString> result;
        if (create != nullptr && query != nullptr && release != nullptr) {
            if (Factory factory = create()) {
                if (char** proxies = query(factory, url.toUtf8().constData())) {
                    if (proxies[0] != nullptr && std::string_view(proxies[0]) != "direct://")
                        result = QString::fromUtf8(proxies[0]);
                    // The list and each of its strings are freed before the factory is released.
                    for (char** p = proxies; *p != nullptr; ++p)
                        std::free(*p);
                    std::free(proxies);
                }
                release(factory);
            }
        }
        dlclose(library);
        return result;
    }

    std::optional<QString> MachineDefault() override {
        QFile file(QStringLiteral("/etc/environment"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return std::nullopt;
        while (!file.atEnd()) {
            // Each line is trimmed, and the first http_proxy= or HTTP_PROXY= assignment with a
            // non-empty value wins.
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            for (const QString& name : {QStringLiteral("http_proxy="), QStringLiteral("HTTP_PROXY=")}) {
                if (!line.startsWith(name))
                    continue;
                QString value = line.mid(name.size());
                // Matching quotes are removed: "host:3128" or 'host:3128' yields host:3128.
                if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) &&
                    value.endsWith(value[0]))
                    value = value.mid(1, value.size() - 2);
                if (!value.isEmpty())
                    return value;
            }
        }
        return std::nullopt;
    }

    // No registry value here, and the process is never reported as WOW64.
    std::optional<RegistryValue> WinHttpSettings() override { return std::nullopt; }
    bool IsWow64Process() override { return false; }
};

} // namespace

IProxySources& SystemProxySources() {
    // One stateless instance serves the whole process.
    static PosixProxySources sources;
    return sources;
}
