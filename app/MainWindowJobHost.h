#pragma once

#include "core/JobHost.h"

#include <mutex>

namespace platform {
class CDialog;
}

// The main window as a worker sees it. Outlives the window: once detached, posts report failure
// and nothing reaches the window any more.
class CMainWindowJobHost : public IJobHost {
public:
    explicit CMainWindowJobHost(platform::CDialog* window) : m_window(window) {}

    void Detach();

    bool PostMessage(unsigned message, quintptr wParam = 0, qintptr lParam = 0) override;
    int MessageBox(const QString& text, unsigned type) override;
    void ShowControl(int id, bool show) override;
    int RunAgreementDialog() override;
    int RunRegistrationDialog(CHttpRequest& request, int& result) override;
    bool RunSaveDialog(const QString& defaultName, QString& chosenPath) override;
    bool OpenDocument(const QString& path) override;

private:
    std::mutex m_mutex;
    platform::CDialog* m_window;
};
