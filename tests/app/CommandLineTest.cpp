/*
 * Checks how the command line becomes start-up state and terminal answers. A parameterised table
 * feeds each argument list to ParseCommandLine and compares the two switch flags it leaves on
 * CCustomCommandLineInfo. A second test hands such flags to CQuelmarUpApp::ApplySwitches and reads
 * the three start-up flags off a fresh dialog. A third captures what AnswerInformationSwitches
 * writes, together with whether it answered.
 */
#include "app/CustomCommandLineInfo.h"
#include "app/InformationSwitches.h"
#include "app/QuelmarUpApp.h"
#include "app/QuelmarUpDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

// One row of the table: the arguments after the program name, and the two flags they must leave
// set.
struct CommandLineCase {
    QStringList arguments;
    bool switchB;
    bool switchE;
};

// What ctest and failures show of a case: its command line.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << "quelmar " << c.arguments.join(u' ').toStdString();
}

// A test name from the command line: "/" and "-" spelled out, the position keeping names unique.
std::string CaseName(const testing::TestParamInfo<CommandLineCase>& info) {
    // Worked example: row 9, {"/e", "-b"}, gives "slashe_dashb_9", and row 11, "report.txt", loses
    // the dot and gives "reporttxt_11". Any other punctuation and any non-ASCII character are
    // dropped.
    std::string name;
    for (const QString& argument : info.param.arguments) {
        for (const QChar c : argument) {
            if (c == u'/')
                name += "slash";
            else if (c == u'-')
                name += "dash";
            else if (c.isLetterOrNumber() && c.unicode() < 0x80)
                name += static_cast<char>(c.unicode());
        }
        name += '_';
    }
    // The empty row has no arguments and becomes "none_0". The appended index keeps names distinct
    // even where two rows reduce to the same text.
    return (name.empty() ? std::string("none_") : name) + std::to_string(info.index);
}

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, OnlyExactSwitchesAfterOnePrefixCount) {
    const CommandLineCase& c = GetParam();
    CCustomCommandLineInfo info;
    ParseCommandLine(info, c.arguments);
    EXPECT_EQ(info.m_bSwitchB, c.switchB) << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(info.m_bSwitchE, c.switchE) << c.arguments.join(u' ').toStdString();
}

// Only a bare, "/" or "-" prefixed lower-case "b" or "e" sets a flag. "--b", upper-case letters,
// longer words and a plain file name set nothing, and a repeated switch counts the same as a
// single one.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest,
                         testing::Values(CommandLineCase{{}, false, false},
                                         CommandLineCase{{QStringLiteral("b")}, true, false},
                                         CommandLineCase{{QStringLiteral("/b")}, true, false},
                                         CommandLineCase{{QStringLiteral("-b")}, true, false},
                                         CommandLineCase{{QStringLiteral("--b")}, false, false},
                                         CommandLineCase{{QStringLiteral("B")}, false, false},
                                         CommandLineCase{{QStringLiteral("/E")}, false, false},
                                         CommandLineCase{{QStringLiteral("batch")}, false, false},
                                         CommandLineCase{{QStringLiteral("bb")}, false, false},
                                         CommandLineCase{{QStringLiteral("/e"), QStringLiteral("-b")}, true, true},
                                         CommandLineCase{{QStringLiteral("/b"), QStringLiteral("/b")}, true, false},
                                         CommandLineCase{{QStringLiteral("report.txt")}, false, false}),
                         CaseName);

TEST(StartUpFlagsTest, SwitchesSetTheWindowsThreeFlags) {
    struct Case {
        bool b, e, cleanUp, autoStart, batch;
    };
    // "b" alone turns on auto start and batch, "e" alone turns on clean-up and auto start, both
    // turn on all three, and neither leaves all three off.
    for (const Case& c : {Case{false, false, false, false, false}, Case{true, false, false, true, true},
                          Case{false, true, true, true, false}, Case{true, true, true, true, true}}) {
        CCustomCommandLineInfo info;
        info.m_bSwitchB = c.b;
        info.m_bSwitchE = c.e;
        CQuelmarUpDlg window;
        CQuelmarUpApp::ApplySwitches(info, window);
        EXPECT_EQ(window.m_bCleanUpAtStart, c.cleanUp);
        EXPECT_EQ(window.m_bAutoStart, c.autoStart);
        EXPECT_EQ(window.m_bBatch, c.batch);
    }
}

} // namespace

namespace {

// What a switch prints, and whether it ends the program before any window.
std::pair<bool, std::string> Answer(const std::vector<std::string>& arguments) {
    // AnswerInformationSwitches writes to a FILE*, so a temporary file catches the text. The
    // rewind is needed before reading back what was just written.
    std::FILE* out = std::tmpfile();
    const bool answered = AnswerInformationSwitches(arguments, out);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    return {answered, text};
}

TEST(InformationSwitchesTest, HelpAndVersionAnswerInTheTerminalAndNothingElseDoes) {
    EXPECT_EQ(Answer({"--version"}), (std::pair<bool, std::string>{true, "quelmar 3.1.0\n"}));
    const auto help = Answer({"-b", "--help"});
    EXPECT_TRUE(help.first);
    // rfind at position 0 is a starts-with check, so only the first usage line is pinned. "--help"
    // is answered even after another switch.
    EXPECT_EQ(help.second.rfind("Usage: quelmar [b] [e]\n", 0), 0u) << help.second;
    // No arguments, ordinary switches and a longer word that begins with "--help" are not answered
    // and print nothing, so start-up goes on to the window.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"-b"}, {"/e"}, {"--helpme"}})
        EXPECT_EQ(Answer(arguments), (std::pair<bool, std::string>{false, ""}));
}

} // namespace
