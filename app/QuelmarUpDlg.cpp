#include "app/QuelmarUpDlg.h"

#include "card/CardStateFiles.h"
#include "core/ClientVersion.h"
#include "core/JobMessages.h"
#include "core/MessageCatalog.h"
#include "core/ProgressRecords.h"
#include "core/TextFormat.h"
#include "platform/ProgramPath.h"
#include "platform/WorkerThread.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Headless.h"
#include "registration/ChangeUserInfo.h"
#include "res/AppIcon.h"
#include "res/DialogTemplates.h"
#include "update/ClientSelfUpdate.h"
#include "update/ManualDownload.h"
#include "update/UpdateWorker.h"
#include "wifi/WiFiSettingsDlg.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThread>

#include <algorithm>
#include <array>

namespace {

constexpr qint64 kRefreshMs = 40;

constexpr int IDC_START_UPDATE = 1000;
constexpr int IDC_STATUS = 1001;
constexpr int IDC_SERIAL = 1002;
constexpr int IDC_PASSWORD = 1003;
constexpr int IDC_NOTIFY = 1006;
constexpr int IDC_CHANGE_USER_INFO = 1007;
constexpr int IDC_FILE_PROGRESS = 1008;
constexpr int IDC_FILE_COUNTER = 1009;
constexpr int IDC_DOWNLOAD_MANUAL = 1010;
constexpr int IDC_WIFI_SETTINGS = 1012;
constexpr int IDC_BYTE_PROGRESS = 1045;
constexpr int IDC_BYTE_LINE = 1046;

// The controls that could start a job, disabled while one runs.
constexpr std::array kJobControls{IDC_START_UPDATE,     IDC_SERIAL, IDC_PASSWORD,       IDC_NOTIFY,
                                  IDC_CHANGE_USER_INFO, IDOK,       IDC_DOWNLOAD_MANUAL};

constexpr ControlTextPair kControlTexts[] = {
    {IDOK, 2},
    {IDC_START_UPDATE, 3},
    {1030, 4},
    {1031, 5},
    {1032, 6},
    {IDC_NOTIFY, 7},
    {IDC_CHANGE_USER_INFO, 8},
    {IDC_DOWNLOAD_MANUAL, 9},
    {IDC_WIFI_SETTINGS, 10},
    {0, 0},
};

// Like the platform's progress bar: a position outside the range is pulled to its nearest end.
void SetBarPosition(QProgressBar* bar, int position) {
    bar->setValue(std::clamp(position, bar->minimum(), std::max(bar->minimum(), bar->maximum())));
}

} // namespace

CQuelmarUpDlg::CQuelmarUpDlg()
    : CDialog(res::DialogTemplate(res::IDD_QUELMARUP_DIALOG)), m_hIcon(res::AppIcon()),
      m_host(std::make_shared<CMainWindowJobHost>(this)) {
    SetRunsWhenHeadless(true);
    m_refreshTimer.setSingleShot(true);
    QObject::connect(&m_refreshTimer, &QTimer::timeout, this, [this] { RefreshProgress(); });
    // A new window: hand-offs wait for it again.
    ProgressRecords().ResumeWaits();
    platform::ResumeGuiCalls();

    MapCommand(IDC_START_UPDATE, [this] { OnStartUpdate(); });
    MapCommand(IDC_CHANGE_USER_INFO, [this] { OnChangeUserInfo(); });
    MapCommand(IDC_DOWNLOAD_MANUAL, [this] { OnDownloadManual(); });
    MapCommand(IDC_WIFI_SETTINGS, [this] { OnWifiSettings(); });
    MapMessage(WM_APP_JOB_DONE, [this](quintptr w, qintptr l) { return OnJobDone(w, l); });
    MapMessage(WM_APP_FILE_STEP, [this](quintptr w, qintptr l) { return OnFileStep(w, l); });
    MapMessage(WM_APP_RESTART, [this](quintptr w, qintptr l) { return OnRestart(w, l); });
    MapMessage(WM_APP_BYTE_PROGRESS, [this](quintptr w, qintptr l) { return OnByteProgress(w, l); });
}

CQuelmarUpDlg::~CQuelmarUpDlg() {
    // A worker that still runs must neither reach this window nor wait for it.
    m_host->Detach();
    ProgressRecords().CancelWaits();
    platform::ShutDownGuiCalls();
}

void CQuelmarUpDlg::DoDataExchange(platform::CDataExchange& dx) {
    platform::DDX_Text(dx, IDC_STATUS, m_strStatus);
    platform::DDX_Text(dx, IDC_SERIAL, m_strSerial);
    platform::DDX_Text(dx, IDC_PASSWORD, m_strPassword);
    platform::DDX_Check(dx, IDC_NOTIFY, m_bNotify);
    platform::DDX_Text(dx, IDC_FILE_COUNTER, m_strFileCounter);
    platform::DDX_Text(dx, IDC_BYTE_LINE, m_strByteProgress);
}

bool CQuelmarUpDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setWindowIcon(m_hIcon);

    if (ReadPassIni(m_strSerial, m_strPassword))
        UpdateData(false);
    m_programPath = platform::ProgramFilePath();
    SetFocusTo(IDC_START_UPDATE);

    SetWindowText(FormatText(MessageString(1), {u"Quelmar", ClientVersionText()}));
    ApplyControlTexts(*this, kControlTexts);

    m_bNotify = true;
    UpdateData(false);

    // The WiFi settings button stays hidden; the worker shows the four progress controls.
    for (int id : {IDC_WIFI_SETTINGS, IDC_FILE_PROGRESS, IDC_FILE_COUNTER, IDC_BYTE_PROGRESS, IDC_BYTE_LINE})
        ShowControl(id, false);

    if (m_bCleanUpAtStart)
        CleanUpClient();
    // Without a display nobody can end the window: an automatic job ends it, batch form or not.
    m_bEndAfterJob = m_bBatch || (m_bAutoStart && platform::IsHeadless());
    if (m_bAutoStart)
        OnStartUpdate();
    return false;
}

UpdateJob* CQuelmarUpDlg::NewJob() {
    auto* job = new UpdateJob;
    UpdateData(true);
    job->window = m_host;
    job->serial = m_strSerial;
    job->password = m_strPassword;
    job->notify = m_bNotify;
    job->programPath = m_programPath;
    return job;
}

bool CQuelmarUpDlg::StartJob(UpdateJob* job, unsigned (*entry)(UpdateJob*)) {
    EnableJobControls(false);
    if (platform::BeginThread([job, entry] { return entry(job); }))
        return true;
    // No thread: nothing runs, so nothing would ever enable the controls again.
    delete job;
    EnableJobControls(true);
    return false;
}

void CQuelmarUpDlg::OnStartUpdate() {
    UpdateJob* job = NewJob();
    job->batch = m_bBatch;
    m_strByteProgress.clear();
    QProgressBar* bar = ProgressBar(IDC_BYTE_PROGRESS);
    bar->setValue(0);
    bar->setRange(0, 100);
    StartJob(job, [](UpdateJob* job) { return UpdateThreadEntry(job); });
}

unsigned CQuelmarUpDlg::UpdateThreadEntry(UpdateJob* job) {
    const int result = RunUpdate(*job);
    job->window->PostMessage(WM_APP_JOB_DONE, 0, job->succeeded ? 1 : 0);
    if (job->batch)
        job->window->PostMessage(WM_APP_RESTART, 0);
    delete job;
    return static_cast<unsigned>(result);
}

void CQuelmarUpDlg::OnDownloadManual() {
    StartJob(NewJob(), ManualThreadEntry);
}

void CQuelmarUpDlg::OnChangeUserInfo() {
    ::OnChangeUserInfo(*this, m_strSerial, m_strPassword, m_bNotify, m_strStatus);
}

void CQuelmarUpDlg::OnWifiSettings() {
    // The serial number as last exchanged, one byte per character like the record's texts.
    CWiFiSettingsDlg dialog;
    dialog.m_szSerial = QString::fromLatin1(m_strSerial.left(20).toLatin1());
    dialog.DoModal();
}

void CQuelmarUpDlg::EnableJobControls(bool enable) {
    for (int id : kJobControls)
        EnableControl(id, enable);
}

long CQuelmarUpDlg::OnJobDone(quintptr, qintptr succeeded) {
    RefreshProgress(); // the job's last lines show before anything else happens
    m_lastJobSucceeded = succeeded != 0;
    EnableJobControls(true);
    // The button that started the job lost the focus to the status log when it was disabled: the focus
    // goes back to the default button, so that Enter starts again and typing lands nowhere odd.
    const QWidget* focused = focusWidget();
    if (focused == nullptr || focused == GetDlgItem(IDC_STATUS) || !focused->isEnabled())
        SetFocusTo(IDC_START_UPDATE);
    if (m_bEndAfterJob && !m_bBatch)
        PostMessage(WM_APP_RESTART, 0); // a batch job's thread asks for the end itself
    return 0;
}

long CQuelmarUpDlg::OnFileStep(quintptr, qintptr) {
    FileStepRecord step = ProgressRecords().TakeFileStep();
    if (step.replaceStatus) {
        m_strStatus = step.statusText;
        m_logPending = step.statusText;
        m_logReplace = true;
    } else {
        m_strStatus += step.statusText;
        m_logPending += step.statusText;
    }
    m_step = std::move(step);
    m_stepPending = true;
    ScheduleProgressRefresh();
    return 0;
}

long CQuelmarUpDlg::OnByteProgress(quintptr, qintptr) {
    m_bytes = ProgressRecords().TakeByteProgress();
    m_bytesPending = true;
    ScheduleProgressRefresh();
    return 0;
}

void CQuelmarUpDlg::ScheduleProgressRefresh() {
    if (m_refreshTimer.isActive())
        return;
    const qint64 waited = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : kRefreshMs;
    if (waited >= kRefreshMs)
        RefreshProgress();
    else
        m_refreshTimer.start(static_cast<int>(kRefreshMs - waited));
}

void CQuelmarUpDlg::RefreshProgress() {
    m_refreshTimer.stop();
    m_sinceRefresh.start();
    if (m_stepPending) {
        m_stepPending = false;
        m_strFileCounter =
            FormatText(QStringLiteral("%d/%d %s"), {m_step.filesDone, m_step.filesTotal, MessageText(70)});
        SetDlgItemText(IDC_FILE_COUNTER, m_strFileCounter);
        // The bar's bounds travel as 16-bit values: a total above 65535 wraps.
        QProgressBar* bar = ProgressBar(IDC_FILE_PROGRESS);
        bar->setRange(1, static_cast<quint16>(m_step.filesTotal));
        SetBarPosition(bar, m_step.filesDone);

        // Only the new text goes into the log: a step costs the same however long the log has grown.
        if (m_logReplace)
            SetDlgItemText(IDC_STATUS, m_strStatus);
        else if (!m_logPending.isEmpty())
            AppendDlgItemText(IDC_STATUS, m_logPending);
        m_logPending.clear();
        m_logReplace = false;
        auto* log = static_cast<QPlainTextEdit*>(GetDlgItem(IDC_STATUS));
        log->moveCursor(QTextCursor::End);
        log->ensureCursorVisible();
    }
    if (m_bytesPending) {
        m_bytesPending = false;
        QProgressBar* bar = ProgressBar(IDC_BYTE_PROGRESS);
        if (m_bytes.totalBytes == 0) {
            m_strByteProgress = m_bytes.fileName;
            SetDlgItemText(IDC_BYTE_LINE, m_strByteProgress);
            SetBarPosition(bar, 0);
        } else {
            SetDlgItemText(IDC_BYTE_LINE, FormatText(QStringLiteral("%s - %lu%% (%lu B)"),
                                                     {m_bytes.fileName, m_bytes.percent, m_bytes.totalBytes}));
            SetBarPosition(bar, static_cast<int>(std::min<std::uint32_t>(m_bytes.percent, 100)));
        }
    }
}

long CQuelmarUpDlg::OnRestart(quintptr launchNewClient, qintptr) {
    if (launchNewClient != 0) {
        QThread::msleep(200);      // the worker that asked for the hand-over is ending
        m_lastJobSucceeded = true; // handed over to the new client
        StartNewClient();
    }
    EndDialog(0);
    return 0;
}
