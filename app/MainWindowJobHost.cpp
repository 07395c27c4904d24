#include "app/MainWindowJobHost.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

#include <QMetaObject>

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

int CMainWindowJobHost::RunAgreementDialog() {
    // Not built yet: the agreement dialog arrives with the registration issue.
    return IDCANCEL;
}

int CMainWindowJobHost::RunRegistrationDialog(CHttpRequest&, int&) {
    // Not built yet: the registration dialog arrives with the registration issue.
    return IDCANCEL;
}
