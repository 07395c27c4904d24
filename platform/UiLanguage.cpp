/*
 * Maps POSIX locale names to LANGID numbers through a fixed table, first by the full
 * language_TERRITORY name and then by the language alone. UiLanguageFromEnvironment takes the
 * first non-empty locale variable, in priority order, and passes it through that lookup.
 */
#include "platform/UiLanguage.h"

#include <array>
#include <string>

namespace platform {

namespace {

struct LocaleLangId {
    std::string_view locale; // language, or language_TERRITORY
    LANGID langId;
};

// Language alone stands for its main territory.
constexpr std::array kLocales{
    LocaleLangId{"ja_JP", 1041}, LocaleLangId{"ja", 1041},    LocaleLangId{"en_US", 1033}, LocaleLangId{"en_GB", 2057},
    LocaleLangId{"en_AU", 3081}, LocaleLangId{"en_CA", 4105}, LocaleLangId{"en", 1033},    LocaleLangId{"zh_CN", 2052},
    LocaleLangId{"zh_TW", 1028}, LocaleLangId{"zh", 2052},    LocaleLangId{"ko_KR", 1042}, LocaleLangId{"ko", 1042},
    LocaleLangId{"de_DE", 1031}, LocaleLangId{"de", 1031},    LocaleLangId{"fr_FR", 1036}, LocaleLangId{"fr", 1036},
    LocaleLangId{"es_ES", 3082}, LocaleLangId{"es", 3082},    LocaleLangId{"it_IT", 1040}, LocaleLangId{"it", 1040},
};

} // namespace

LANGID LangIdFromLocaleName(std::string_view locale) {
    // Cut off ".codeset" and "@modifier".
    locale = locale.substr(0, locale.find_first_of(".@"));
    // The text before '_': "en_NZ" gives "en".
    const std::string_view language = locale.substr(0, locale.find('_'));
    // Exact names win. "zh_TW.UTF-8" matches "zh_TW", while "en_NZ.UTF-8" misses and falls to
    // "en".
    for (const auto& entry : kLocales) {
        if (entry.locale == locale)
            return entry.langId;
    }
    for (const auto& entry : kLocales) {
        if (entry.locale == language)
            return entry.langId;
    }
    // Unmatched names such as "C" or "POSIX" give kLangEnglishUS.
    return kLangEnglishUS;
}

LANGID UiLanguageFromEnvironment(const std::function<const char*(const char*)>& getEnv) {
    // Order decides precedence: LANGUAGE overrides LC_ALL, which overrides LC_MESSAGES and then
    // LANG.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getEnv(name);
        if (value == nullptr || *value == '\0')
            continue;
        // LANGUAGE may list several languages separated by colons; the first one counts.
        const std::string_view text(value);
        // "fr:en" gives "fr". A value starting with ':' gives an empty name, and so English
        // (United States).
        return LangIdFromLocaleName(text.substr(0, text.find(':')));
    }
    return kLangEnglishUS;
}

} // namespace platform
