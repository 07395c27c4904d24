#pragma once

#include "app/MainWindowJobHost.h"
#include "core/UpdateJob.h"
#include "platform/ui/Dialog.h"

#include "core/ProgressRecords.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QString>
#include <QTimer>

#include <memory>

// The main window: serial number and password, Start update, the status log and the two progress
// lines, and the buttons of the other flows. Its end is the end of the program.
class CQuelmarUpDlg : public platform::CDialog {
public:
    CQuelmarUpDlg();
    ~CQuelmarUpDlg() override;

    // Start-up flags, set from the command line before the dialog runs.
    bool m_bCleanUpAtStart = false;
    bool m_bAutoStart = false;
    bool m_bBatch = false;

    // Bound members.
    QString m_strStatus;
    QString m_strSerial;
    QString m_strPassword;
    bool m_bNotify = false;
    QString m_strFileCounter;
    QString m_strByteProgress;

    QIcon m_hIcon;
    QString m_programPath;

    // Button handlers.
    void OnStartUpdate();
    void OnChangeUserInfo();
    void OnDownloadManual();
    void OnWifiSettings();

    // Private message handlers.
    long OnJobDone(quintptr wParam, qintptr lParam);
    long OnFileStep(quintptr wParam, qintptr lParam);
    long OnRestart(quintptr wParam, qintptr lParam);
    long OnByteProgress(quintptr wParam, qintptr lParam);

    static unsigned UpdateThreadEntry(UpdateJob* job);

    // Whether the last update job brought the card up to date or handed over to a new client; a batch
    // run ends with exit status 0 exactly then.
    bool LastJobSucceeded() const { return m_lastJobSucceeded; }
    // The window ends after its first job: batch form, or an automatic job with nobody to click.
    bool EndsAfterJob() const { return m_bEndAfterJob; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

private:
    UpdateJob* NewJob();
    bool StartJob(UpdateJob* job, unsigned (*entry)(UpdateJob*));
    void EnableJobControls(bool enable);
    // Progress is taken at once (the worker goes on) and shown at most every 40 ms, so a job of many
    // small files costs the window a few repaints a second, not one a file.
    void ScheduleProgressRefresh();
    void RefreshProgress();

    std::shared_ptr<CMainWindowJobHost> m_host;
    bool m_lastJobSucceeded = false;
    bool m_bEndAfterJob = false;

    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRefresh;
    FileStepRecord m_step;       // the last file step taken
    bool m_stepPending = false;  // ... and not shown yet
    QString m_logPending;        // status text taken and not shown yet
    bool m_logReplace = false;   // it replaces the log
    ByteProgressRecord m_bytes;  // the last byte progress taken
    bool m_bytesPending = false; // ... and not shown yet
};
