/*
 * Runs the shared language rule on the real process environment through std::getenv.
 */
#include "platform/UiLanguage.h"

#include <cstdlib>

namespace platform {

LANGID GetUserDefaultUILanguage() {
    return UiLanguageFromEnvironment([](const char* name) { return std::getenv(name); });
}

} // namespace platform
