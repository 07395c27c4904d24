#pragma once

#include "core/JobHost.h"
#include "platform/WinTypes.h"

#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// The window as a test scripts it: takes every progress record at once (as the window thread would),
// remembers boxes, status texts and control changes, and answers boxes and dialogs from a script.
class ScriptedJobHost : public IJobHost {
public:
    struct Box {
        QString text;
        unsigned type;
    };

    bool PostMessage(unsigned message, quintptr wParam, qintptr lParam) override;
    int MessageBox(const QString& text, unsigned type) override;
    void ShowControl(int id, bool show) override;
    int RunAgreementDialog() override;
    int RunRegistrationDialog(CHttpRequest& request, int& result) override;
    bool RunSaveDialog(const QString& defaultName, QString& chosenPath) override;
    bool OpenDocument(const QString& path) override;

    // Script.
    std::deque<int> boxAnswers; // for Yes/No boxes; IDNO when empty
    int agreementAnswer = IDCANCEL;
    std::function<int(CHttpRequest&, int&)> registration = [](CHttpRequest&, int&) { return IDCANCEL; };
    QString savePath; // empty: the save dialog is cancelled

    // What happened.
    std::vector<Box> Boxes() const;
    std::vector<QString> BoxTexts() const;
    std::vector<QString> StatusTexts() const; // the status log at every file step taken
    std::vector<std::pair<int, bool>> Controls() const;
    std::vector<unsigned> Messages() const;
    QString offeredName;         // the save dialog's default name
    std::vector<QString> opened; // documents handed to the desktop
    bool viewerFound = true;     // whether the desktop could open them
    int filesDone = 0;
    int filesTotal = 0;

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    QString m_log; // the status log as a window shows it
    std::vector<QString> m_statusTexts;
    std::vector<std::pair<int, bool>> m_controls;
    std::vector<unsigned> m_messages;
};
