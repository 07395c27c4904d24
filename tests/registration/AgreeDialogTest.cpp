/*
 * Tests the agreement dialog and the tricky button. RunWith opens a CAgreeDialog modally and uses
 * a zero-delay timer to act once the modal loop is running; it can also capture the text of the
 * policy view, control 1029, before acting. The dialog tests set LANG before each opening because
 * the document the dialog shows depends on it, and they restore English at the end. The button
 * test sends six mouse moves and records where the button ends up after each one.
 */
#include "registration/AgreeDialog.h"
#include "registration/TrickyButton.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

int RunWith(const std::function<void(CAgreeDialog&)>& action, QString* shownText = nullptr) {
    CAgreeDialog dialog;
    // The zero-delay timer only fires inside DoModal's event loop, so the action runs on a dialog
    // that is already shown, and DoModal returns the code that the action causes.
    QTimer::singleShot(0, &dialog, [&] {
        if (shownText)
            *shownText = static_cast<QTextEdit*>(dialog.GetDlgItem(1029))->toPlainText();
        action(dialog);
    });
    return dialog.DoModal();
}

TEST(AgreeDialogTest, OnlyAcceptGivesOk) {
    EXPECT_EQ(RunWith([](CAgreeDialog& d) { d.ClickButton(IDOK); }), IDOK);
    EXPECT_EQ(RunWith([](CAgreeDialog& d) { d.ClickButton(IDCANCEL); }), IDCANCEL);
    EXPECT_EQ(RunWith([](CAgreeDialog& d) {
                  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                  // Escape, like closing the window, must give IDCANCEL; only the accept button
                  // gives IDOK, and edits to the text do not change that.
                  QApplication::sendEvent(&d, &escape);
              }),
              IDCANCEL);
    EXPECT_EQ(RunWith([](CAgreeDialog& d) { d.close(); }), IDCANCEL);
    EXPECT_EQ(RunWith([](CAgreeDialog& d) {
                  static_cast<QTextEdit*>(d.GetDlgItem(1029))->setPlainText(QStringLiteral("edited"));
                  d.ClickButton(IDOK);
              }),
              IDOK);
}

TEST(AgreeDialogTest, ShowsTheWholeEnglishDocumentEachTime) {
    setenv("LANG", "en_GB.UTF-8", 1);
    QString first, second;
    RunWith(
        [](CAgreeDialog& d) {
            EXPECT_EQ(d.windowTitle(), u"Privacy policy");
            EXPECT_EQ(d.GetDlgItemText(IDOK), u"Accept");
            EXPECT_EQ(d.GetDlgItemText(IDCANCEL), u"Deny");
            d.ClickButton(IDOK);
        },
        &first);
    // Opening a second time must show the same text as the first, so the dialog cannot simply pick
    // up the chunk stream where the first opening stopped.
    RunWith([](CAgreeDialog& d) { d.ClickButton(IDOK); }, &second);
    EXPECT_TRUE(first.startsWith(u"Privacy policy for the registration")) << first.left(80).toStdString();
    EXPECT_TRUE(first.contains(u"distributor")) << "it names the data the form collects";
    EXPECT_TRUE(first.trimmed().endsWith(u"you can register later from the update tool."));
    EXPECT_EQ(first, second) << "a second opening starts the stream again at the first chunk";
}

TEST(AgreeDialogTest, JapaneseUsersSeeTheJapaneseDocument) {
    for (const char* locale : {"ja_JP.UTF-8", "zh_CN.UTF-8"}) {
        setenv("LANG", locale, 1);
        QString text;
        RunWith([](CAgreeDialog& d) { d.ClickButton(IDOK); }, &text);
        // Only locales starting with "ja" get the Japanese document; "zh_CN.UTF-8" shares no
        // language with it and gets the English one.
        const bool japanese = std::string(locale).rfind("ja", 0) == 0;
        EXPECT_EQ(text.startsWith(QString::fromUtf16(u"ユーザー登録につきまして")), japanese) << locale;
        if (japanese) {
            EXPECT_TRUE(text.contains(QString::fromUtf16(u"「同意する」ボタンを押されますと")));
            EXPECT_TRUE(text.contains(QString::fromUtf16(u"メールアドレス")));
            EXPECT_FALSE(text.contains(u'?')) << "every \\u escape's fallback is skipped";
        }
    }
    // LANG goes back to English so that later tests in the process do not see the Japanese
    // document.
    setenv("LANG", "en_US.UTF-8", 1);
}

TEST(TrickyButtonTest, JumpsThreeTimesLeftThenThreeTimesRight) {
    QWidget parent;
    parent.resize(600, 200);
    CTrickyButton button(&parent);
    button.setGeometry(300, 50, 80, 20);
    const int start = CTrickyButton::MoveCounter();
    ASSERT_EQ(start, 0);
    std::vector<int> xs;
    for (int i = 0; i < 6; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &move);
        xs.push_back(button.x());
    }
    // Starting at x 300 in a 600-wide parent, each move shifts the button 80 px: three jumps left
    // to 60, then three back to 300, with y unchanged.
    EXPECT_EQ(xs, (std::vector<int>{220, 140, 60, 140, 220, 300}));
    EXPECT_EQ(button.y(), 50);
    // After six moves the shared counter is back at 0, its value before the first move.
    EXPECT_EQ(CTrickyButton::MoveCounter(), 0);
}

} // namespace
