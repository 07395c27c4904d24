/*
 * Checks FormatText, which fills printf-style conversions (%d, %s, %lu, %%, %02X) from a list of
 * argument values, on the formats the program uses.
 */
#include "core/TextFormat.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(TextFormatTest, FormatsTheConversionsTheProgramUses) {
    EXPECT_EQ(FormatText(QStringLiteral("%d/%d %s"), {3, 10, u"Files"}), u"3/10 Files");
    EXPECT_EQ(FormatText(QStringLiteral("%s - %lu%% (%lu B)"), {u"table.css", 42u, 20480u}),
              u"table.css - 42% (20480 B)");
    EXPECT_EQ(FormatText(QStringLiteral("Cannot create file (%d)"), {1003}), u"Cannot create file (1003)");
    EXPECT_EQ(FormatText(QStringLiteral("f=%d"), {-1}), u"f=-1");
    // %02X pads to two uppercase hex digits: 0x0A becomes "0A" and 0xE5 becomes "E5".
    EXPECT_EQ(FormatText(QStringLiteral("%02X%02X"), {0x0A, 0xE5}), u"0AE5");
    EXPECT_EQ(FormatText(QStringLiteral("%s (#2)"), {}), u" (#2)") << "a missing argument formats as nothing";
}
