#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/DialogTemplate.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QButtonGroup;
class QProgressBar;

namespace platform {

class CDataExchange;

// A modal dialog built from a template: controls addressed by id, handlers bound to button clicks
// and to private messages, data exchange between members and controls, the framework's OK and
// Cancel actions on button 1, button 2 and the Escape key.
class CDialog : public QDialog {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~CDialog() override;

    // Builds the controls, runs OnInitDialog and the dialog's own loop; returns the EndDialog code.
    // Headless, a dialog that may not run headless ends at once with IDCANCEL.
    int DoModal();
    // Builds the controls and runs OnInitDialog without a loop of its own (modeless use and tests).
    bool Create();
    void EndDialog(int result);
    bool IsEnded() const { return m_ended; }
    int EndResult() const { return m_endResult; }

    bool UpdateData(bool saveAndValidate = true);

    QWidget* GetDlgItem(int id) const;
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    // Adds text at the end of a multi-line edit without touching what it shows already.
    void AppendDlgItemText(int id, const QString& text);
    void SetWindowText(const QString& text) { setWindowTitle(text); }
    void EnableControl(int id, bool enable);
    void ShowControl(int id, bool show);
    void SetFocusTo(int id);
    QProgressBar* ProgressBar(int id) const;

    // Posts a private message (WM_USER and above) to the dialog. Callable from any thread as long as
    // the dialog exists; the handler runs on the GUI thread.
    void PostMessage(unsigned message, quintptr wParam = 0, qintptr lParam = 0);

    // The checked radio button of the group that begins at firstId, or -1.
    int CheckedRadioIndex(int firstId) const;
    void CheckRadioIndex(int firstId, int index);

    // Clicks and key presses as a user makes them (tests, and the framework's default OK/Cancel).
    void ClickButton(int id);

protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& dx);
    virtual void OnOK();
    virtual void OnCancel();

    // Message map.
    void MapCommand(int id, std::function<void()> handler);
    void MapMessage(unsigned message, std::function<long(quintptr, qintptr)> handler);

    // The main window runs in headless mode too; other dialogs end as cancelled there.
    void SetRunsWhenHeadless(bool runs) { m_runsWhenHeadless = runs; }

    const DialogTemplate& Template() const { return m_template; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void UpdateRadioTabStop(QButtonGroup* group);
    void DispatchCommand(int id);
    std::vector<int> RadioGroup(int firstId) const;

    const DialogTemplate& m_template;
    QHash<int, QWidget*> m_controls;
    QHash<int, QButtonGroup*> m_radioGroups; // by the group's first id
    QHash<int, std::function<void()>> m_commands;
    QHash<unsigned, std::function<long(quintptr, qintptr)>> m_messages;
    bool m_built = false;
    bool m_ended = false;
    int m_endResult = 0;
    bool m_runsWhenHeadless = false;
};

} // namespace platform
