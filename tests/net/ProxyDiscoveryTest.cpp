/*
 * Tests proxy discovery against ScriptedSources, a fake IProxySources whose answers each test sets
 * and which logs every per-URL query. DiscoverProxy is checked for its order of precedence: a
 * static user proxy first, then a per-URL answer (auto-detection before a PAC address), then the
 * machine default, then the stored WinHTTP registry value. ReadWinHttpSettingsProxy is checked on
 * its own against hand-built binary values, varying one field at a time.
 */
#include "net/ProxyDiscovery.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An unset optional means that source has no answer, so a default ScriptedSources configures
// nothing at all.
struct ScriptedSources : IProxySources {
    std::optional<UserProxySettings> user;
    std::optional<QString> forUrl;
    std::optional<QString> machine;
    std::optional<RegistryValue> registry;
    bool wow64 = false;
    std::vector<QString> urlQueries; // "auto:<url>" or "pac:<pac>"

    std::optional<UserProxySettings> UserSettings() override { return user; }
    std::optional<QString> ProxyForUrl(const QString& url, bool autoDetect, const QString& pac) override {
        // Logs which mode discovery chose: with auto-detection the queried URL is logged,
        // otherwise the PAC address is.
        urlQueries.push_back(autoDetect ? QStringLiteral("auto:") + url : QStringLiteral("pac:") + pac);
        return forUrl;
    }
    std::optional<QString> MachineDefault() override { return machine; }
    std::optional<RegistryValue> WinHttpSettings() override { return registry; }
    bool IsWow64Process() override { return wow64; }
};

// Little-endian order: Le(24) gives the bytes 18 00 00 00.
QByteArray Le(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Builds a REG_BINARY value from four 32-bit words, then the text, then extra zero bytes; the
// fourth word is the text length unless length overrides it. WinHttpValue(24, 0, 3, "reg:8080") is
// 16 + 8 + 4 = 28 bytes.
RegistryValue WinHttpValue(std::uint32_t header, std::uint32_t second, std::uint32_t flags, const QByteArray& text,
                           int extra = 4, std::uint32_t length = UINT32_MAX) {
    QByteArray bytes = Le(header) + Le(second) + Le(flags) + Le(length == UINT32_MAX ? text.size() : length) + text;
    bytes += QByteArray(extra, '\0');
    return {REG_BINARY, bytes};
}

const QString kBase = QStringLiteral("http://updates.example/");

TEST(DiscoverProxyTest, StaticProxyWinsAndNoAutoQueryIsMade) {
    ScriptedSources sources;
    sources.user = UserProxySettings{true, QStringLiteral("http://wpad/p.pac"), QStringLiteral("proxy:3128")};
    // forUrl is set but must never be asked for, since a static proxy ends the search before any
    // per-URL query.
    sources.forUrl = QStringLiteral("auto:8080");
    QString proxy;
    ASSERT_TRUE(DiscoverProxy(sources, kBase, proxy));
    EXPECT_EQ(proxy, u"proxy:3128");
    EXPECT_TRUE(sources.urlQueries.empty());
}

TEST(DiscoverProxyTest, AutoDetectionWinsOverThePacAddress) {
    ScriptedSources sources;
    sources.user = UserProxySettings{true, QStringLiteral("http://wpad/p.pac"), {}};
    sources.forUrl = QStringLiteral("auto:8080");
    QString proxy;
    ASSERT_TRUE(DiscoverProxy(sources, kBase, proxy));
    EXPECT_EQ(proxy, u"auto:8080");
    // With auto-detection on, the query uses the target base address and ignores the PAC address;
    // the second object turns auto-detection off, so the PAC address is queried instead.
    EXPECT_EQ(sources.urlQueries, std::vector<QString>{QStringLiteral("auto:http://updates.example/")});

    ScriptedSources pacOnly;
    pacOnly.user = UserProxySettings{false, QStringLiteral("http://wpad/p.pac"), {}};
    pacOnly.forUrl = QStringLiteral("pac:8080");
    ASSERT_TRUE(DiscoverProxy(pacOnly, kBase, proxy));
    EXPECT_EQ(pacOnly.urlQueries, std::vector<QString>{QStringLiteral("pac:http://wpad/p.pac")});
}

TEST(DiscoverProxyTest, DirectAnswerFallsThroughToMachineDefaultThenRegistry) {
    ScriptedSources sources;
    // Auto-detection is on but forUrl is empty, so the per-URL query yields no proxy and discovery
    // moves to the next source.
    sources.user = UserProxySettings{true, {}, {}};
    sources.machine = QStringLiteral("machine:80");
    QString proxy;
    ASSERT_TRUE(DiscoverProxy(sources, kBase, proxy));
    EXPECT_EQ(proxy, u"machine:80");

    sources.machine.reset();
    sources.registry = WinHttpValue(24, 0, 3, "reg:8080");
    ASSERT_TRUE(DiscoverProxy(sources, kBase, proxy));
    EXPECT_EQ(proxy, u"reg:8080");
}

TEST(DiscoverProxyTest, NothingConfiguredLeavesTheTextUntouched) {
    ScriptedSources sources;
    QString proxy = QStringLiteral("untouched");
    // Discovery returns false and writes the output only when some source answers.
    EXPECT_FALSE(DiscoverProxy(sources, kBase, proxy));
    EXPECT_EQ(proxy, u"untouched");
}

struct RegistryCase {
    const char* name;
    RegistryValue value;
    bool wow64;
    bool accepted;
};

TEST(ReadWinHttpSettingsProxyTest, ChecksEveryFieldOfTheValue) {
    const QByteArray text = "proxy.corp:8080";
    // A value is accepted only with first word 24 natively or 40 under WOW64, second word 0, flags
    // 2 (flags 1 is refused), type REG_BINARY, at least 20 bytes, and text under 1024 bytes that
    // fits inside the value. The last length case checks that 16 + 0xFFFFFFF8, which wraps to 8 in
    // 32-bit arithmetic, is still refused.
    const std::vector<RegistryCase> cases = {
        {"valid", WinHttpValue(24, 0, 2, text), false, true},
        {"valid under WOW64", WinHttpValue(40, 0, 2, text), true, true},
        {"header 24 under WOW64", WinHttpValue(24, 0, 2, text), true, false},
        {"header 40 natively", WinHttpValue(40, 0, 2, text), false, false},
        {"second word set", WinHttpValue(24, 1, 2, text), false, false},
        {"direct access only", WinHttpValue(24, 0, 1, text), false, false},
        {"text longer than the value", WinHttpValue(24, 0, 2, text, 0, text.size() + 1), false, false},
        {"text exactly to the end", WinHttpValue(24, 0, 2, QByteArray(20, 'p'), 0), false, true},
        {"text of 1023 bytes", WinHttpValue(24, 0, 2, QByteArray(1023, 'p')), false, true},
        {"text of 1024 bytes", WinHttpValue(24, 0, 2, QByteArray(1024, 'p')), false, false},
        {"length near 2^32", WinHttpValue(24, 0, 2, text, 4, 0xFFFFFFF8u), false, false},
        {"wrong type", {1, WinHttpValue(24, 0, 2, text).bytes}, false, false},
        {"shorter than 20 bytes", {REG_BINARY, QByteArray(19, '\0')}, false, false},
    };
    for (const RegistryCase& c : cases) {
        QString proxy;
        // The case name in the failure message shows which variant failed.
        EXPECT_EQ(ReadWinHttpSettingsProxy(c.value, c.wow64, proxy), c.accepted) << c.name;
    }
    QString proxy;
    ASSERT_TRUE(ReadWinHttpSettingsProxy(WinHttpValue(24, 0, 2, "h\xE9:1"), false, proxy));
    EXPECT_EQ(proxy, QString::fromUtf16(u"h\u00E9:1")) << "bytes are widened one to one";
}

} // namespace
