/*
 * Fetches the user manual for the job's serial and password in two exchanges. The manual script
 * answers with "PDF AT: " and an http or https address. That address is streamed into a temporary
 * file with byte progress, then copied atomically to a path the user picks, and opened when it
 * ends in ".pdf". The file-step record is reset and posted before the first exchange and again at
 * the end, so the window's counters start and finish at zero. ManualThreadEntry runs all this on a
 * worker thread and owns the job.
 */
#include "update/ManualDownload.h"

#include "core/JobMessages.h"
#include "core/MessageCatalog.h"
#include "core/ProgressRecords.h"
#include "net/FormEncoding.h"
#include "net/HttpRequest.h"
#include "net/ProxyDiscovery.h"
#include "net/ServerAddresses.h"
#include "platform/AtomicFile.h"
#include "platform/UiLanguage.h"

#include <QDir>
#include <QTemporaryFile>

#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace {

const QByteArray kPdfAnswer = QByteArrayLiteral("PDF AT: http://");
const QByteArray kPdfTlsAnswer = QByteArrayLiteral("PDF AT: https://");
constexpr qsizetype kAddressOffset = 8; // after "PDF AT: "
constexpr qsizetype kMaxDefaultName = 99;
constexpr std::uint64_t kMaxManualSize = 2ull * 1024 * 1024 * 1024;

// The address's last segment: from the third character from the end back to the last "/".
QString DefaultFileName(const QByteArray& answer) {
    // Starting three characters from the end means a "/" among the last two characters never ends
    // the scan. For "...//host/doc/m.pdf" p walks back from the "p" of "pdf" to "m", whose left
    // neighbour is "/", giving "m.pdf".
    qsizetype p = answer.size() - 3;
    while (p > 0 && answer[p - 1] != '/')
        --p;
    const QString name = QString::fromUtf8(answer.mid(p));
    // A name too long for the dialog's field is replaced by a plain one rather than cut mid-word.
    return name.size() > kMaxDefaultName ? QStringLiteral("manual.pdf") : name;
}

// What the status log tells after the save, in the user's language (the catalog has no such texts).
QString SavedText(const QString& path) {
    return (MessageLanguage() == platform::kLangJapanese ? QStringLiteral("\r\n取扱説明書を保存しました: ")
                                                         : QStringLiteral("\r\nUser manual saved as ")) +
           QDir::toNativeSeparators(path) + QStringLiteral("\r\n");
}

QString NotOpenedText() {
    return MessageLanguage() == platform::kLangJapanese
               ? QStringLiteral(
                     "PDF を開くプログラムが見つかりません。保存したファイルを PDF ビューアーで開いてください。\r\n")
               : QStringLiteral("No program to open PDF files was found: open the saved file with a PDF viewer.\r\n");
}

} // namespace

int DownloadManual(UpdateJob& job) {
    IJobHost& window = *job.window;
    CHttpRequest scriptRequest;
    CHttpRequest pdfRequest;
    // Nothing is sent without both credentials; message 39 is shown instead.
    if (job.serial.isEmpty() || job.password.isEmpty()) {
        window.MessageBox(MessageString(39), MB_OK);
        return 0;
    }
    ProgressRecords().EditFileStep([](FileStepRecord& step) { step.filesDone = 0; });
    ProgressRecords().ReplaceStatus(MessageString(40));
    ProgressRecords().PostFileStep(window, true);

    QString proxy;
    if (DiscoverProxy(proxy)) {
        scriptRequest.SetProxy(proxy);
        pdfRequest.SetProxy(proxy);
    }
    scriptRequest.AddField(QStringLiteral("serial=") + FormValue(job.serial) + QStringLiteral("&pwd=") +
                           FormValue(job.password));
    scriptRequest.SetUrl(server::ScriptUrl(server::kManualScript));
    // A nonzero Perform is a transport failure (message 41), unlike a wrong answer (message 42).
    if (scriptRequest.Perform() != 0) {
        window.MessageBox(MessageString(41), MB_OK);
        return 0;
    }
    const QByteArray answer(scriptRequest.m_pResponse, scriptRequest.m_nResponseSize);
    if (answer.size() < 2 || !(answer.startsWith(kPdfAnswer) || answer.startsWith(kPdfTlsAnswer))) {
        window.MessageBox(MessageString(42), MB_OK);
        return 0;
    }

    ProgressRecords().ReplaceStatus(MessageString(66));
    // When the step was posted, the worker waits until the window has taken it, so the status of
    // text 66 is shown before the download begins.
    const bool posted = ProgressRecords().PostFileStep(window, false);
    const QString defaultName = DefaultFileName(answer);
    if (posted)
        ProgressRecords().WaitForFileStepTaken();

    // The PDF streams into an unnamed temporary file (never whole in memory, never more than
    // kMaxManualSize bytes) and is copied where the user chooses.
    QTemporaryFile pdf;
    if (!pdf.open()) {
        window.MessageBox(MessageString(67), MB_OK);
        return 0;
    }
    std::uint64_t received = 0;
    // The running total is raised before the write, so a chunk that crosses kMaxManualSize is
    // refused whole and the transfer stops; a short write stops it as well.
    pdfRequest.SetBodySink([&](const char* data, std::size_t size) {
        received += size;
        return received <= kMaxManualSize && pdf.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
    pdfRequest.SetProgressFunction(&ReportClientProgress, &job);
    pdfRequest.SetUrl(answer.mid(kAddressOffset).constData());
    // An error page is no manual: only a 2xx answer counts as downloaded.
    const long status = pdfRequest.Perform() == 0 ? pdfRequest.ResponseStatus() : 0;
    // A failed Perform leaves status 0 and lands here. The flush and the rewind to offset 0 are
    // needed because WriteFrom reads through the same descriptor; without the rewind it would
    // start at the end and copy nothing.
    if (status < 200 || status > 299 || !pdf.flush() || ::lseek(pdf.handle(), 0, SEEK_SET) != 0) {
        window.MessageBox(MessageString(53), MB_OK);
        return 0;
    }

    QString path;
    // A cancelled dialog saves nothing and shows no message, but the counters are still reset
    // below.
    if (window.RunSaveDialog(defaultName, path)) {
        platform::CAtomicFile file;
        if (!file.Create(std::filesystem::path(path.toStdString())) || !file.WriteFrom(pdf.handle()) ||
            !file.Commit()) {
            window.MessageBox(MessageString(67), MB_OK);
        } else {
            ProgressRecords().AppendStatus(SavedText(path));
            // Only a ".pdf" path, in any letter case, is opened; when no program opens it, the
            // status log says so instead of a message box.
            if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) && !window.OpenDocument(path))
                ProgressRecords().AppendStatus(NotOpenedText());
        }
    }
    ProgressRecords().EditFileStep([](FileStepRecord& step) {
        step.filesDone = 0;
        step.filesTotal = 0;
    });
    ProgressRecords().PostFileStep(window, true);
    // The result is 0 on every path; outcomes reach the user only through message boxes and the
    // status log.
    return 0;
}

// The job is deleted here after the done message is posted, so it must not be used once this
// thread has started.
unsigned ManualThreadEntry(UpdateJob* job) {
    const int result = DownloadManual(*job);
    job->window->PostMessage(WM_APP_JOB_DONE);
    delete job;
    return static_cast<unsigned>(result);
}
