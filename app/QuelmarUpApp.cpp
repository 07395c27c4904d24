#include "app/QuelmarUpApp.h"

#include "app/CustomCommandLineInfo.h"
#include "app/QuelmarUpDlg.h"
#include "core/MessageCatalog.h"
#include "platform/UiLanguage.h"
#include "platform/WorkerThread.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/MessageBox.h"
#include "res/AppIcon.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>

namespace {

// Without an explicit Japanese family, kanji take Chinese shapes from the first CJK font found.
void ChooseUiFont() {
    if (MessageLanguage() != platform::kLangJapanese)
        return;
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), font.family()});
    QApplication::setFont(font);
}

} // namespace

void CQuelmarUpApp::ApplySwitches(const CCustomCommandLineInfo& info, CQuelmarUpDlg& window) {
    if (info.m_bSwitchE) {
        window.m_bCleanUpAtStart = true;
        window.m_bAutoStart = true;
    }
    if (info.m_bSwitchB) {
        window.m_bAutoStart = true;
        window.m_bBatch = true;
    }
}

bool CQuelmarUpApp::InitInstance(const QStringList& arguments) {
    ChooseUiFont();
    platform::SetApplicationTitle(QStringLiteral("Quelmar"));
    QApplication::setWindowIcon(res::AppIcon()); // one icon for every window and box

    CQuelmarUpDlg window;
    CCustomCommandLineInfo commandLine;
    ParseCommandLine(commandLine, arguments);
    ApplySwitches(commandLine, window);
    window.DoModal();
    // An unattended run tells its caller whether the card is up to date now.
    m_exitStatus = window.EndsAfterJob() && !window.LastJobSucceeded() ? 1 : 0;
    return false;
}

int CQuelmarUpApp::Run(const QStringList& arguments) {
    InitInstance(arguments);
    // The window is gone. A job still running (Escape during an update) is abandoned: its files are
    // written under temporary names, so ending now leaves nothing half-written under a real name.
    if (platform::RunningWorkerThreads() > 0) {
        std::fflush(nullptr);
        std::_Exit(m_exitStatus);
    }
    return m_exitStatus;
}
