/*
 * Exercises CDialog, a dialog built from a control template, through TestDialog, whose members
 * DoDataExchange binds to the controls. Create builds the widgets and copies the members into
 * them, UpdateData(true) copies control values back, and DoModal runs a loop that OK ends with
 * saving and Cancel or Escape end without saving. Further tests cover keyboard order from the
 * template's tab stops and groups, sizing under another font, mapped commands and messages,
 * headless mode, and AfxMessageBox in headless mode, through a recorder and from a worker thread.
 * Widgets are named by their control id, which the focus checks read.
 */
#include "platform/ui/Dialog.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

using namespace platform;

namespace {

// A radio group starts at a CS_GROUP control and runs to the next one, so 110–111 and 120–121 form
// two groups; the multi-line edit 130 and the label 140 have no tab stop.
constexpr std::array kControls{
    ControlTemplate{IDOK, ControlKind::DefPushButton, u"OK", 10, 100, 50, 14, CS_TABSTOP},
    ControlTemplate{IDCANCEL, ControlKind::PushButton, u"Cancel", 70, 100, 50, 14, CS_TABSTOP},
    ControlTemplate{100, ControlKind::Edit, u"", 10, 10, 100, 14, CS_BORDER | CS_TABSTOP},
    ControlTemplate{101, ControlKind::CheckBox, u"Check", 10, 30, 100, 10, CS_TABSTOP},
    ControlTemplate{110, ControlKind::RadioButton, u"A", 10, 45, 50, 10, CS_GROUP},
    ControlTemplate{111, ControlKind::RadioButton, u"B", 10, 55, 50, 10, CS_NONE},
    ControlTemplate{120, ControlKind::RadioButton, u"X", 70, 45, 50, 10, CS_GROUP},
    ControlTemplate{121, ControlKind::RadioButton, u"Y", 70, 55, 50, 10, CS_NONE},
    ControlTemplate{130, ControlKind::Edit, u"", 10, 70, 100, 20, CS_MULTILINE | CS_VSCROLL},
    ControlTemplate{140, ControlKind::Static, u"label", 10, 92, 100, 8, CS_NONE},
};
constexpr DialogTemplate kTemplate{500, 130, 120, u"Test", 8, DS_SYSMENU, kControls};

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(kTemplate) {}
    // Initial member values: Create shows them in the controls, and UpdateData(true) overwrites
    // them.
    QString text = QStringLiteral("start");
    bool checked = true;
    // Radio values are indexes within their group: 1 checks the second button (111), and -1 checks
    // none.
    int first = 1;
    int second = -1;
    QString lines;
    int messages = 0;
    unsigned long lastParam = 0;

    using CDialog::MapCommand;
    using CDialog::MapMessage;
    // focusNextChild is protected in QWidget; this wrapper lets the tests press Tab.
    bool Tab() { return focusNextChild(); }

protected:
    void DoDataExchange(CDataExchange& dx) override {
        DDX_Text(dx, 100, text);
        // Limits edit 100 to 8 characters, which the edit enforces when text is set into it.
        DDV_MaxChars(dx, 100, 8);
        DDX_Check(dx, 101, checked);
        DDX_Radio(dx, 110, first);
        DDX_Radio(dx, 120, second);
        DDX_Text(dx, 130, lines);
    }
};

TEST(DialogTest, DataExchangeMovesMembersIntoControlsAndBack) {
    TestDialog dialog;
    dialog.Create();
    EXPECT_EQ(dialog.GetDlgItemText(100), u"start");
    EXPECT_EQ(dialog.CheckedRadioIndex(110), 1);
    EXPECT_EQ(dialog.CheckedRadioIndex(120), -1) << "index -1 leaves the whole group unchecked";

    // 19 characters are set, but the edit keeps only the first 8.
    static_cast<QLineEdit*>(dialog.GetDlgItem(100))->setText(QStringLiteral("typed text too long"));
    dialog.CheckRadioIndex(120, 0);
    // The click toggles the check box from its initial true to false.
    dialog.ClickButton(101);
    dialog.SetDlgItemText(130, QStringLiteral("a\r\nb"));
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.text, u"typed te") << "the edit refuses characters beyond its limit";
    EXPECT_FALSE(dialog.checked);
    EXPECT_EQ(dialog.first, 1) << "the two groups are independent";
    EXPECT_EQ(dialog.second, 0);
    EXPECT_EQ(dialog.lines, u"a\r\nb") << "multi-line edits keep CR LF line ends";
}

TEST(DialogTest, TabLeavesMultiLineEditsAndStaticsShowPlainText) {
    TestDialog dialog;
    dialog.Create();
    auto* lines = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(130));
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->tabChangesFocus()) << "Tab moves to the next control; it types no tab";
    dialog.SetDlgItemText(140, QStringLiteral("<i>X.BIN"));
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(140));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a server's name never draws as markup";
    EXPECT_EQ(dialog.GetDlgItemText(140), u"<i>X.BIN");
}

TEST(DialogTest, KeyboardFollowsTheTemplate) {
    TestDialog dialog;
    dialog.Create(); // DDX: the second radio of the first group is checked, none of the second
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isActiveWindow(); }));
    auto focused = [&] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    EXPECT_EQ(focused(), u"1") << "the first control with a tab stop";

    // Tab: only the template's tab stops, a radio group once at its checked button (else its first);
    // the multi-line edit without a tab stop is skipped.
    std::vector<QString> order;
    // Six presses visit 2, 100, 101, 111 (checked in group one), 120 (group two has none checked,
    // so its first button) and then wrap to 1.
    for (int i = 0; i < 6; ++i) {
        dialog.Tab();
        order.push_back(focused());
    }
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("101"),
                                           QStringLiteral("111"), QStringLiteral("120"), QStringLiteral("1")}));

    // Arrows move within a group, round, and choose as a click does.
    struct Case {
        int from;
        Qt::Key key;
        const char16_t* to;
    };
    // Each group has two buttons, so Down from the last one and Up from the first one wrap around.
    for (const Case& c : {Case{111, Qt::Key_Down, u"110"}, Case{110, Qt::Key_Up, u"111"},
                          Case{120, Qt::Key_Right, u"121"}, Case{121, Qt::Key_Left, u"120"}}) {
        dialog.GetDlgItem(c.from)->setFocus();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(dialog.GetDlgItem(c.from), &press);
        EXPECT_EQ(focused(), c.to) << c.from;
        EXPECT_TRUE(static_cast<QAbstractButton*>(dialog.GetDlgItem(QString::fromUtf16(c.to).toInt()))->isChecked());
    }
    // Left from 121 last checked 120, which is index 0 of the second group.
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.second, 0) << "the arrow's choice is the group's value";
    // After Down and then Up, group one's choice is back on 111, so two Tabs from 100 reach 101
    // and then 111.
    dialog.GetDlgItem(100)->setFocus();
    dialog.Tab();
    dialog.Tab();
    EXPECT_EQ(focused(), u"111") << "Tab enters the group where the choice is";
}

TEST(DialogTest, ACjkFontGivesTheSameProportionsAndWholeLines) {
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP")))
        GTEST_SKIP() << "Noto Sans CJK JP is not installed (scripts/setup installs fonts-noto-cjk)";
    const QFont latin = QApplication::font();
    TestDialog latinDialog;
    latinDialog.Create();
    QFont cjk = latin;
    cjk.setFamilies({QStringLiteral("Noto Sans CJK JP")});
    // The font is set after the first dialog is built and restored right after the second, so only
    // the second dialog uses it and later tests keep the default.
    QApplication::setFont(cjk);
    TestDialog cjkDialog;
    cjkDialog.Create();
    QApplication::setFont(latin);
    // Width over height compares shapes, so a uniformly larger layout passes but a stretched one
    // fails.
    const double latinShape = double(latinDialog.width()) / latinDialog.height();
    const double cjkShape = double(cjkDialog.width()) / cjkDialog.height();
    EXPECT_NEAR(cjkShape / latinShape, 1.0, 0.05) << "not a quarter taller in Japanese";
    const QWidget* label = cjkDialog.GetDlgItem(140);
    EXPECT_GE(label->height(), label->fontMetrics().height()) << "a line of CJK text is never cut";
}

TEST(DialogTest, ButtonOneIsOkAndSavesTheControls) {
    TestDialog dialog;
    // A zero-delay timer fires once DoModal's loop is running, so the edit and the click happen
    // inside the modal dialog.
    QTimer::singleShot(0, &dialog, [&] {
        static_cast<QLineEdit*>(dialog.GetDlgItem(100))->setText(QStringLiteral("new"));
        dialog.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.text, u"new");
}

TEST(DialogTest, EscapeAndButtonTwoCancelWithoutSaving) {
    for (bool escape : {true, false}) {
        TestDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            static_cast<QLineEdit*>(dialog.GetDlgItem(100))->setText(QStringLiteral("new"));
            if (escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&dialog, &key);
            } else {
                dialog.ClickButton(IDCANCEL);
            }
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // Cancel skips the data exchange, so the typed text never reaches the member.
        EXPECT_EQ(dialog.text, u"start");
    }
}

TEST(DialogTest, MappedCommandReplacesTheFrameworkAction) {
    TestDialog dialog;
    int clicks = 0;
    // Mapped before Create; the click then runs this handler instead of closing the dialog.
    dialog.MapCommand(IDOK, [&] { ++clicks; });
    dialog.Create();
    dialog.ClickButton(IDOK);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(dialog.IsEnded());
}

TEST(DialogTest, DisabledButtonCannotBeClicked) {
    TestDialog dialog;
    dialog.Create();
    dialog.EnableControl(IDOK, false);
    // A disabled button ignores the click, so the dialog stays open.
    dialog.ClickButton(IDOK);
    EXPECT_FALSE(dialog.IsEnded());
}

TEST(DialogTest, HeadlessModalDialogEndsAsCancelled) {
    // The override is global, so it is reset at the end to keep it from reaching later tests.
    SetHeadlessOverride(true);
    TestDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    SetHeadlessOverride(false);
}

TEST(DialogTest, MessagePostedFromAWorkerRunsOnTheGuiThread) {
    TestDialog dialog;
    dialog.Create();
    std::thread::id handlerThread;
    dialog.MapMessage(WM_USER + 7, [&](quintptr w, qintptr) {
        ++dialog.messages;
        dialog.lastParam = w;
        handlerThread = std::this_thread::get_id();
        return 0L;
    });
    // The worker only posts and returns; the handler runs later, and wParam 42 arrives in it as
    // lastParam.
    std::thread worker([&] { dialog.PostMessage(WM_USER + 7, 42); });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return dialog.messages == 1; }));
    EXPECT_EQ(dialog.lastParam, 42u);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(MessageBoxTest, HeadlessBoxGoesToStandardErrorWithItsDefaultAnswer) {
    SetHeadlessOverride(true);
    SetApplicationTitle(QStringLiteral("Quelmar"));
    testing::internal::CaptureStderr();
    // Headless boxes print "title: text" to standard error and return the default answer: IDOK for
    // a plain box, IDNO for a yes/no box.
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Update failed"), MB_ICONWARNING), IDOK);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Try again?"), MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Quelmar: Update failed\nQuelmar: Try again?\n");
    SetHeadlessOverride(false);
}

TEST(MessageBoxTest, RecorderSeesCaptionTextAndType) {
    MessageBoxRecorder recorder;
    SetApplicationTitle(QStringLiteral("Quelmar"));
    // The recorder returns the queued answer instead of showing a box, and it records the box's
    // caption and type.
    recorder.QueueAnswer(IDYES);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Again?"), MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, u"Quelmar");
    EXPECT_EQ(recorder.Boxes()[0].type, MB_YESNO | MB_ICONQUESTION);
}

TEST(MessageBoxTest, BoxFromAWorkerIsShownOnTheGuiThreadAndAnswered) {
    SetApplicationTitle(QStringLiteral("Quelmar"));
    QString shownCaption;
    // The box runs its own loop on the GUI thread; a timer there presses its OK button.
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownCaption = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    // Every 5 ms the timer looks for an active modal message box and presses its OK button.
    presser.start(5);
    // Atomic because the worker writes the answer while the main thread polls it.
    std::atomic<int> answer = 0;
    std::thread worker([&] { answer = AfxMessageBox(QStringLiteral("From the worker"), MB_ICONINFORMATION); });
    // Waiting comes before join: the worker returns only after the box is answered, which needs
    // the GUI thread free to run the box and the timer.
    ASSERT_TRUE(WaitUntil([&] { return answer != 0; }));
    worker.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(shownCaption, u"Quelmar");
}

} // namespace
