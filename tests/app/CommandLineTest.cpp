#include "app/CustomCommandLineInfo.h"
#include "app/QuelmarUpApp.h"
#include "app/QuelmarUpDlg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CommandLineCase {
    QStringList arguments;
    bool switchB;
    bool switchE;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, OnlyExactSwitchesAfterOnePrefixCount) {
    const CommandLineCase& c = GetParam();
    CCustomCommandLineInfo info;
    ParseCommandLine(info, c.arguments);
    EXPECT_EQ(info.m_bSwitchB, c.switchB) << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(info.m_bSwitchE, c.switchE) << c.arguments.join(u' ').toStdString();
}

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
                         [](const testing::TestParamInfo<CommandLineCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(StartUpFlagsTest, SwitchesSetTheWindowsThreeFlags) {
    struct Case {
        bool b, e, cleanUp, autoStart, batch;
    };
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
