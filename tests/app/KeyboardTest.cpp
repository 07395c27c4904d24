/*
 * Drives every dialog of the program with real Tab key presses and checks that focus walks the
 * controls in the order of their dialog template. ExpectedStops derives the stops from the
 * template and from the state of the live widgets. The test creates each dialog, waits for it to
 * be active and focused, then sends one Tab per stop. It compares the focused widgets' object
 * names, which must be the control ids written as text.
 */
#include "app/QuelmarUpDlg.h"
#include "registration/AgreeDialog.h"
#include "registration/RegDialog.h"
#include "res/DialogTemplates.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempCard.h"
#include "tests/support/WaitUntil.h"
#include "wifi/WiFiSettingsDlg.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

using platform::ControlKind;

// The controls Tab must visit, in template order: those with a tab stop that a person can use, and one
// button per radio group (the checked one, else the first).
std::vector<QString> ExpectedStops(platform::CDialog& dialog, int templateId) {
    std::vector<QString> stops;
    const auto& controls = res::DialogTemplate(templateId).controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& control = controls[i];
        QWidget* widget = dialog.GetDlgItem(control.id);
        const bool usable = widget->isEnabled() && widget->isVisible();
        // A control that is not a radio button counts only when it has the tab-stop style and is
        // both enabled and visible.
        if (control.kind != ControlKind::RadioButton) {
            if ((control.style & platform::CS_TABSTOP) && usable)
                stops.push_back(QString::number(control.id));
            continue;
        }
        // A radio group opens at a button with the group style, at the first control, or right
        // after a control that is not a radio button. Later buttons of the same group add nothing.
        const bool opensGroup =
            (control.style & platform::CS_GROUP) || i == 0 || controls[i - 1].kind != ControlKind::RadioButton;
        if (!opensGroup)
            continue;
        const int checked = dialog.CheckedRadioIndex(control.id);
        // The checked offset is added to the group's first index. With a group at indices 4 to 6
        // and the second button checked, the stop is controls[5], and a negative offset falls back
        // to the first button. Unlike other stops, this one only needs to be enabled.
        const auto& stop = controls[i + static_cast<std::size_t>(std::max(checked, 0))];
        if (dialog.GetDlgItem(stop.id)->isEnabled())
            stops.push_back(QString::number(stop.id));
    }
    return stops;
}

TEST(KeyboardTest, TabVisitsEveryStopOfEveryWindowOnceInTemplateOrder) {
    TempCard card;
    std::filesystem::create_directory("wifi");
    struct Case {
        const char* name;
        int templateId;
        std::function<std::unique_ptr<platform::CDialog>()> make;
    };
    const std::vector<Case> cases = {
        {"main window", res::IDD_QUELMARUP_DIALOG, [] { return std::make_unique<CQuelmarUpDlg>(); }},
        {"agreement", res::IDD_AGREEMENT, [] { return std::make_unique<CAgreeDialog>(); }},
        {"registration", res::IDD_REGISTRATION, [] { return std::make_unique<CRegDialog>(); }},
        {"Wi-Fi settings", res::IDD_WIFI_SETTINGS, [] { return std::make_unique<CWiFiSettingsDlg>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = c.make();
        dialog->Create();
        dialog->show();
        dialog->activateWindow();
        // Tab events are sent to QApplication::focusWidget(), so the dialog must be active and
        // hold focus before any key goes out.
        ASSERT_TRUE(WaitUntil([&] { return dialog->isActiveWindow() && QApplication::focusWidget() != nullptr; }));
        const std::vector<QString> expected = ExpectedStops(*dialog, c.templateId);
        ASSERT_FALSE(expected.empty());
        // Tab from the first stop round the dialog and back to it, as a keyboard user would.
        dialog->GetDlgItem(expected.front().toInt())->setFocus();
        std::vector<QString> visited = {QApplication::focusWidget()->objectName()};
        // One Tab per stop. With stops {a, b, c}, focus must go a, b, c and back to a, which shows
        // the order wraps round and no stop is skipped or visited twice.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
            visited.push_back(QApplication::focusWidget()->objectName());
        }
        std::vector<QString> cycle = expected;
        cycle.push_back(expected.front());
        EXPECT_EQ(visited, cycle);
        dialog->hide();
    }
}

} // namespace
