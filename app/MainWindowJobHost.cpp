#include "app/MainWindowJobHost.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageBox.h"
#include "registration/AgreeDialog.h"
#include "registration/RegDialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMetaObject>
#include <QUrl>

void CMainWindowJobHost::Detach() {
    std::lock_guard lock(m_mutex);
    m_window = nullptr;
}

bool CMainWindowJobHost::PostMessage(unsigned message, quintptr wParam, qintptr lParam) {
    std::lock_guard lock(m_mutex);
    if (m_window == nullptr)
        return false;
    m_window->PostMessage(message, wParam, lParam);
    return true;
}

int CMainWindowJobHost::MessageBox(const QString& text, unsigned type) {
    return platform::AfxMessageBox(text, type);
}

void CMainWindowJobHost::ShowControl(int id, bool show) {
    std::lock_guard lock(m_mutex);
    if (m_window == nullptr)
        return;
    // Queued behind the messages already posted, and dropped if the window goes away first.
    QMetaObject::invokeMethod(
        m_window, [window = m_window, id, show] { window->ShowControl(id, show); }, Qt::QueuedConnection);
}

// The dialogs run on the window thread while the worker waits; the registration post uses the
// worker's request object there, one thread after the other.
int CMainWindowJobHost::RunAgreementDialog() {
    return platform::RunOnGuiThread(
        [] {
            CAgreeDialog dialog;
            return dialog.DoModal();
        },
        IDCANCEL);
}

int CMainWindowJobHost::RunRegistrationDialog(CHttpRequest& request, int& result) {
    return platform::RunOnGuiThread(
        [&] {
            CRegDialog dialog;
            dialog.m_pRequest = &request;
            dialog.m_pResult = &result;
            return dialog.DoModal();
        },
        IDCANCEL);
}

bool CMainWindowJobHost::RunSaveDialog(const QString& defaultName, QString& chosenPath) {
    if (platform::IsHeadless())
        return false; // nobody to choose: ends as cancelled
    QString chosen;
    const bool confirmed =
        platform::RunOnGuiThread(
            [&] {
                // Card paths are relative to the current directory: it must not move.
                const QString current = QDir::currentPath();
                QFileDialog dialog(nullptr, QString(), defaultName, QStringLiteral("PDF Document (*.pdf)"));
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setFileMode(QFileDialog::AnyFile);
                dialog.selectFile(defaultName);
                const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
                if (accepted)
                    chosen = dialog.selectedFiles().constFirst();
                QDir::setCurrent(current);
                return accepted ? 1 : 0;
            },
            0) != 0;
    if (confirmed)
        chosenPath = chosen;
    return confirmed;
}

bool CMainWindowJobHost::OpenDocument(const QString& path) {
    return platform::RunOnGuiThread([&] { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? 1 : 0; }, 0) !=
           0;
}
