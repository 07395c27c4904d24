#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <string_view>

namespace platform {

constexpr LANGID kLangJapanese = 1041;
constexpr LANGID kLangEnglishUS = 1033;

// The user's UI language as a LANGID, derived from the POSIX locale variables.
LANGID GetUserDefaultUILanguage();

// The rule behind it, open to tests: the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set and
// not empty names the locale; unknown or missing locales give English (United States).
LANGID UiLanguageFromEnvironment(const std::function<const char*(const char*)>& getEnv);

// "ja_JP.UTF-8", "en_GB", "zh_CN@pinyin" -> LANGID; unknown gives 1033.
LANGID LangIdFromLocaleName(std::string_view locale);

} // namespace platform
