/*
 * Tests UiLanguageFromEnvironment with a lookup lambda that reads variables from a per-case map
 * rather than from the process environment. Each case lists the variables that are set and the
 * language id it expects. The cases cover locale forms with and without region, codeset and
 * modifier, unknown or unset locales falling back to 1033, and the order in which the variables
 * are consulted. PrintTo and the name generator turn each case into readable output and a valid
 * test name.
 */
#include "platform/UiLanguage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>

namespace {

struct EnvCase {
    std::map<std::string, std::string> env;
    LANGID expected;
};

// What ctest and failures show of a case: its variables and the language expected.
void PrintTo(const EnvCase& c, std::ostream* out) {
    for (const auto& [name, value] : c.env)
        *out << name << "=" << value << " ";
    *out << "-> " << c.expected;
}

class UiLanguageFromEnvironmentTest : public testing::TestWithParam<EnvCase> {};

TEST_P(UiLanguageFromEnvironmentTest, FirstSetVariableNamesTheLanguage) {
    const EnvCase& c = GetParam();
    // The lookup returns null for a variable the case does not set, which is how "unset" reaches
    // the function under test.
    const LANGID langId = platform::UiLanguageFromEnvironment([&](const char* name) -> const char* {
        auto it = c.env.find(name);
        return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(langId, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, UiLanguageFromEnvironmentTest,
    testing::Values(EnvCase{{{"LANG", "ja_JP.UTF-8"}}, 1041}, EnvCase{{{"LANG", "ja"}}, 1041},
                    EnvCase{{{"LANG", "en_US.UTF-8"}}, 1033}, EnvCase{{{"LANG", "en_GB.UTF-8"}}, 2057},
                    EnvCase{{{"LANG", "zh_CN.UTF-8"}}, 2052}, EnvCase{{{"LANG", "C.UTF-8"}}, 1033},
                    EnvCase{{{"LANG", "xx_YY"}}, 1033}, EnvCase{{}, 1033},
                    // Order: LANGUAGE, LC_ALL, LC_MESSAGES, LANG; empty values do not count.
                    EnvCase{{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, 1041},
                    EnvCase{{{"LANGUAGE", ""}, {"LC_ALL", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, 2057},
                    EnvCase{{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, 1041},
                    EnvCase{{{"LC_ALL", "de_AT@euro"}}, 1031}),
    [](const testing::TestParamInfo<EnvCase>& info) {
        // gtest names allow only letters, digits and underscores, so every other character in a
        // value turns into '_'.
        std::string name;
        for (const auto& [variable, value] : info.param.env) {
            name += variable + "_";
            for (char c : value)
                name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            name += "_";
        }
        // The case index makes names unique; for example {"LANG", "ja"} at index 1 gives
        // "LANG_ja_" plus "1", that is "LANG_ja_1", and the empty case at index 7 gives
        // "nothing_set_7".
        return (name.empty() ? std::string("nothing_set_") : name) + std::to_string(info.index);
    });

} // namespace
