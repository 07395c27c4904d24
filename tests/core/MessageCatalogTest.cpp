/*
 * Tests the message catalog, which looks up texts by integer id in an English or a Japanese table
 * chosen by the message language. The language is process-wide state set by
 * OverrideMessageLanguageForTests. The fixture resets it to 1033 after every test so that one
 * test's override cannot reach the next. ApplyControlTexts is exercised with a dialog-like type
 * that records the text set on each control id.
 */
#include "core/MessageCatalog.h"
#include "core/TextFormat.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class MessageCatalogTest : public testing::Test {
protected:
    void TearDown() override { OverrideMessageLanguageForTests(1033); }
};

TEST_F(MessageCatalogTest, UnknownIdsGiveTheEmptyStringNeverNull) {
    // Ids outside 1..73 (0, 74, -1) and the gap at 48 all give an empty string, never a null
    // pointer.
    for (int id : {0, 48, 74, -1}) {
        ASSERT_NE(MessageText(id), nullptr);
        EXPECT_EQ(MessageString(id), u"") << id;
    }
}

TEST_F(MessageCatalogTest, TextsKeepTheirControlCharactersAndSpaces) {
    // Texts are stored verbatim, including leading and trailing spaces and CR LF pairs.
    EXPECT_EQ(MessageString(60), u" OK\r\n\r\n");
    EXPECT_EQ(MessageString(40), u"Connecting to server.. \r\n");
    EXPECT_EQ(MessageString(64), u"Downloading file: ");
    EXPECT_EQ(MessageString(69), u"An application update is needed. Please click on \"Update\" button first");
}

TEST_F(MessageCatalogTest, OnlyLangId1041ChoosesJapanese) {
    // Every id other than 1041 gets the English table, including other East Asian ids and the bare
    // value 17. MessageLanguage reports the override unchanged.
    for (LANGID english : {1033, 2057, 2052, 1042, 17}) {
        OverrideMessageLanguageForTests(english);
        EXPECT_EQ(MessageLanguage(), english);
        // Text 1 is a template with two %s conversions that FormatText fills with the name and the
        // version.
        EXPECT_EQ(FormatText(MessageString(1), {u"Quelmar", u"3.1.0"}), u"Quelmar software update ( v 3.1.0 )");
    }
    OverrideMessageLanguageForTests(1041);
    EXPECT_EQ(FormatText(MessageString(1), {u"Quelmar", u"3.1.0"}), u"Quelmar  ｱｯﾌﾟﾃﾞｰﾄ ( v 3.1.0 )");
    EXPECT_EQ(MessageString(16), u"  〒");
    EXPECT_EQ(MessageString(69), u"新しいアプリケーションに変わっています\n\"アップデートチェック\"を行ってから\n\"登録"
                                 u"内容変更\"へお進みください");
    EXPECT_EQ(MessageString(60), u" OK\r\n\r\n") << "shared texts are the same in both tables";
}

TEST_F(MessageCatalogTest, CancelTextsDifferOnlyInJapanese) {
    // In English, ids 13 and 37 hold the same text.
    EXPECT_EQ(MessageString(13), MessageString(37));
    OverrideMessageLanguageForTests(1041);
    EXPECT_EQ(MessageString(13), u"中止");
    EXPECT_EQ(MessageString(37), u"キャンセル");
}

TEST_F(MessageCatalogTest, BothTablesHoldTheSameIds) {
    // Ids 1..73 exist in both tables alike; only 48 is missing from both.
    for (int id = 1; id <= 73; ++id) {
        OverrideMessageLanguageForTests(1033);
        const bool inEnglish = !MessageString(id).isEmpty();
        OverrideMessageLanguageForTests(1041);
        EXPECT_EQ(!MessageString(id).isEmpty(), inEnglish) << id;
        EXPECT_EQ(inEnglish, id != 48) << id;
    }
}

// GetDlgItem returns non-null only for ids present in the map, which lets ApplyControlTexts tell
// missing controls apart; SetDlgItemText records the text.
struct FakeDialog {
    std::map<int, QString> controls;
    void* GetDlgItem(int id) { return controls.count(id) ? this : nullptr; }
    void SetDlgItemText(int id, const QString& text) { controls[id] = text; }
};

TEST_F(MessageCatalogTest, ApplyControlTextsSkipsMissingControlsAndStopsAtTextIdZero) {
    FakeDialog dialog{{{1, QString()}, {-1, QString()}, {5, QString()}}};
    // Trace: {99,3} has no control and is skipped. {1,2} sets "Exit". {-1,16} sets "P.C.". {7,0}
    // ends the walk, so {5,13} is never applied.
    const ControlTextPair list[] = {{99, 3}, {1, 2}, {-1, 16}, {7, 0}, {5, 13}};
    ApplyControlTexts(dialog, list);
    EXPECT_EQ(dialog.controls[1], u"Exit");
    EXPECT_EQ(dialog.controls[-1], u"P.C.");
    EXPECT_EQ(dialog.controls[5], u"") << "the walk ended at the pair with text id 0";
    EXPECT_EQ(dialog.controls.count(99), 0u);
}

} // namespace
