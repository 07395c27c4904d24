/*
 * Decides whether the program runs without a visible display, from a test override first and from
 * Qt's platform name otherwise.
 */
#include "platform/ui/Headless.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {

// -1: no override, 0: not headless, 1: headless.
std::atomic<int> g_override{-1};

// An empty variable counts as unset.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

void PrepareHeadlessIfNoDisplay() {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

bool IsHeadless() {
    const int forced = g_override.load();
    if (forced >= 0)
        return forced == 1;
    // The offscreen and minimal platforms both count as headless.
    const QString platform = QGuiApplication::platformName();
    return platform == u"offscreen" || platform == u"minimal";
}

void SetHeadlessOverride(bool headless) {
    g_override = headless ? 1 : 0;
}

void ClearHeadlessOverride() {
    g_override = -1;
}

} // namespace platform
