#pragma once

#include <QString>

#include <QtGlobal>

class CHttpRequest;

// What a worker may ask of the main window. The window implements it; tests script it.
// Every call may come from the worker thread.
class IJobHost {
public:
    virtual ~IJobHost() = default;

    // Posts a private message; false when the window no longer exists.
    virtual bool PostMessage(unsigned message, quintptr wParam = 0, qintptr lParam = 0) = 0;
    // A message box with the application's title as caption; waits for the answer (IDOK, IDYES, IDNO).
    virtual int MessageBox(const QString& text, unsigned type) = 0;
    // Shows or hides one of the window's controls.
    virtual void ShowControl(int id, bool show) = 0;
    // The privacy-policy agreement, modal; IDOK when the user accepted.
    virtual int RunAgreementDialog() = 0;
    // The registration form, modal, posting on the worker's request object; IDOK when it was sent.
    virtual int RunRegistrationDialog(CHttpRequest& request, int& result) = 0;
    // A Save As dialog for a PDF document (overwrite prompt, PDF filter); false when cancelled.
    virtual bool RunSaveDialog(const QString& defaultName, QString& chosenPath) = 0;
    // Opens a document with the desktop's viewer; false when no viewer could open it.
    virtual bool OpenDocument(const QString& path) = 0;
};
