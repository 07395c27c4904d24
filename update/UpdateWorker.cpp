#include "update/UpdateWorker.h"

#include "card/CardDigests.h"
#include "card/CardPath.h"
#include "card/CardStateFiles.h"
#include "card/DeviceFile.h"
#include "card/FileEntry.h"
#include "card/LogUpload.h"
#include "card/ReportStyleSheet.h"
#include "card/VerDatFile.h"
#include "core/MessageCatalog.h"
#include "core/ProgressRecords.h"
#include "core/TextFormat.h"
#include "net/HttpRequest.h"
#include "net/ProxyDiscovery.h"
#include "net/ServerAddresses.h"
#include "platform/AtomicFile.h"
#include "update/ClientSelfUpdate.h"
#include "update/LoginForm.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr int IDC_FILE_PROGRESS = 1008;
constexpr int IDC_FILE_COUNTER = 1009;
constexpr int IDC_BYTE_PROGRESS = 1045;
constexpr int IDC_BYTE_LINE = 1046;

const QByteArray kClientUpdatePrefix = QByteArrayLiteral("Client Update: http://");
const QByteArray kClientUpdateTlsPrefix = QByteArrayLiteral("Client Update: https://");
constexpr qsizetype kClientAddressOffset = 15; // the address starts after "Client Update: "
constexpr std::size_t kMinListSize = 30;

// The entry's name when it is one the card may hold: zero-terminated in its field and a plain path
// below the card's root. Other names are never looked at on the card; the download refuses them.
std::optional<std::string_view> LookedAtName(const FileEntry& entry) {
    const std::string_view name = EntryName(entry);
    if (name.size() >= sizeof entry.name || !IsPlainCardPath(name))
        return std::nullopt;
    return name;
}

class CUpdateRun {
public:
    explicit CUpdateRun(UpdateJob& job) : m_job(job), m_window(*job.window) {}

    int Run();

private:
    void Box(const QString& text, unsigned type) { m_window.MessageBox(text, type); }
    void Box(int textId, unsigned type) { Box(MessageString(textId), type); }
    // The record keeps what the window has not taken yet: the worker need not wait for it.
    void PostFileStep() { ProgressRecords().PostFileStep(m_window, false); }
    void AppendStatus(const QString& text) { ProgressRecords().AppendStatus(text); }

    void Register();
    int UpdateFiles();
    void RemoveInterruptedWrites() const;
    bool EntryStep(int i);
    bool IsUpToDate(int i);
    void LookAhead();

    UpdateJob& m_job;
    IJobHost& m_window;
    CHttpRequest m_request;       // login, registration, log upload and every get.php exchange
    CHttpRequest m_clientRequest; // the new client only: none of the job's cookies
    std::unique_ptr<FileEntry[]> m_entries;
    int m_count = 0;
    CVerDatFile m_verDat;
    std::unique_ptr<CCardDigests> m_cardDigests; // the card's copies, looked at ahead of the loop
    int m_downloads = 0;
    bool m_styleSheetDue = false;
};

int CUpdateRun::Run() {
    if (m_job.serial.isEmpty() || m_job.password.isEmpty()) {
        Box(39, MB_OK);
        return 0;
    }
    ProgressRecords().EditFileStep([](FileStepRecord& step) { step.filesDone = 0; });
    ProgressRecords().ReplaceStatus(MessageString(40));
    PostFileStep();

    QString proxy;
    if (DiscoverProxy(proxy)) {
        m_request.SetProxy(proxy);
        m_clientRequest.SetProxy(proxy);
    }

    m_request.AddField(LoginFormText(m_job.serial, m_job.password, m_job.notify, m_job.batch));
    m_request.SetUrl(server::ScriptUrl(server::kUpdateScript));
    if (m_request.Perform() != 0) {
        Box(41, MB_OK);
        return 0;
    }
    if (m_request.m_nResponseSize < 2) {
        Box(42, MB_OK);
        return 0;
    }

    switch (m_request.m_pResponse[0]) {
    case 'C': {
        const QByteArray answer(m_request.m_pResponse, m_request.m_nResponseSize);
        if (!answer.startsWith(kClientUpdatePrefix) && !answer.startsWith(kClientUpdateTlsPrefix)) {
            Box(42, MB_OK);
            return 0;
        }
        m_job.succeeded = DownloadClient(m_job, m_clientRequest, answer.mid(kClientAddressOffset));
        return 0;
    }
    case 'I':
        Box(49, MB_OK);
        return 0;
    case 'L':
        return UpdateFiles();
    case 'P':
        if (m_window.MessageBox(MessageString(43), MB_YESNO | MB_ICONQUESTION) == IDYES)
            Register();
        return 0;
    case 'U':
        Register();
        return 0;
    default:
        Box(42, MB_ICONWARNING);
        return 0;
    }
}

// No file is compared or downloaded after a registration: the user updates again once confirmed.
void CUpdateRun::Register() {
    if (m_window.RunAgreementDialog() != IDOK) {
        Box(45, MB_ICONWARNING);
        return;
    }
    int result = 0;
    if (m_window.RunRegistrationDialog(m_request, result) != IDOK)
        Box(47, MB_ICONERROR);
    else if (result != 0)
        Box(44, MB_ICONWARNING);
    else
        Box(46, MB_ICONINFORMATION);
}

int CUpdateRun::UpdateFiles() {
    const auto* answer = reinterpret_cast<const unsigned char*>(m_request.m_pResponse);
    const std::size_t size = m_request.m_nResponseSize;
    if (size < kMinListSize) {
        Box(42, MB_ICONWARNING);
        return 0;
    }
    m_count = (answer[2] << 8) | answer[3];
    if (size != 4 + kFileEntrySize * static_cast<std::size_t>(m_count)) {
        Box(FormatText(QStringLiteral("%s (#2)"), {MessageText(42)}), MB_ICONWARNING);
        return 0;
    }
    ProgressRecords().EditFileStep([&](FileStepRecord& step) { step.filesTotal = m_count; });

    m_entries.reset(new (std::nothrow) FileEntry[static_cast<std::size_t>(m_count)]);
    if (!m_entries) {
        Box(QStringLiteral("Internal Error #1"), MB_OK);
        return 1;
    }
    for (int i = 0; i < m_count; ++i)
        m_entries[i] = DecodeFileEntry(answer + 4 + kFileEntrySize * static_cast<std::size_t>(i), ByteOrder::BigEndian);

    RemoveInterruptedWrites();
    const QString logRoot = LogRoot(m_job.programPath);
    if (!logRoot.isEmpty()) {
        LogUploadWalk logWalk(m_request);
        UploadLogDirectory(logWalk, logRoot, QStringLiteral("*.*"));
    }

    m_verDat.Open(); // a card without one counts as empty
    LookAhead();
    m_request.SetProgressFunction(&ReportByteProgress, &m_job);
    for (int id : {IDC_FILE_PROGRESS, IDC_FILE_COUNTER, IDC_BYTE_PROGRESS, IDC_BYTE_LINE})
        m_window.ShowControl(id, true);

    bool failed = true;
    int i = 0;
    while (i < m_count && EntryStep(i))
        ++i;
    if (i == m_count)
        failed = false;
    m_cardDigests.reset();
    m_verDat.Close();

    // The server's list ends with "f=-1", after a stopped loop too.
    m_request.ClearResponse();
    m_request.ClearFields();
    m_request.SetUrl(server::ScriptUrl(server::kGetScript));
    m_request.AddField(QStringLiteral("f=-1"));
    m_request.Perform();

    if (m_styleSheetDue)
        InstallReportStyleSheet();

    if (!failed) {
        ProgressRecords().EditByteProgress([](ByteProgressRecord& progress) { progress.fileName.clear(); });
        ProgressRecords().PostByteProgress(m_window, false);
        m_window.ShowControl(IDC_BYTE_PROGRESS, false);
        m_window.ShowControl(IDC_BYTE_LINE, false);
    }

    if (failed) {
        Box(61, MB_ICONWARNING);
        return 0;
    }
    if (m_downloads == 0) {
        m_job.succeeded = true;
        if (!m_job.batch)
            Box(50, MB_ICONINFORMATION);
        return 0;
    }
    // Without its records the card is checked against stale ones next time: a failed job.
    const bool passWritten = WritePassIni(m_job.serial, m_job.password);
    const bool verWritten = WriteVerDat(m_entries.get(), m_count);
    if (!passWritten || !verWritten) {
        Box(61, MB_ICONWARNING);
        return 0;
    }
    m_job.succeeded = true;
    if (!m_job.batch)
        Box(63, MB_ICONINFORMATION);
    return 0;
}

// Temporary files that an interrupted job left where this one writes: the card's root, the folders of
// the listed files and the style sheet's second folder.
void CUpdateRun::RemoveInterruptedWrites() const {
    std::set<std::filesystem::path> folders = {".", "AppData/Farrow/Reports"};
    for (int i = 0; i < m_count; ++i) {
        if (const auto name = LookedAtName(m_entries[i]))
            folders.insert(CardFilePath(*name).parent_path());
    }
    for (const auto& folder : folders)
        platform::RemoveTemporaryFiles(folder);
}

// Starts looking at the card's copies on every core. Only what the check will use is read: a digest
// when the entry is compared by digest, or when "ver.dat" records the listed revision.
void CUpdateRun::LookAhead() {
    std::vector<CCardDigests::Request> requests;
    requests.reserve(static_cast<std::size_t>(m_count));
    for (int i = 0; i < m_count; ++i) {
        const FileEntry& entry = m_entries[i];
        const std::optional<std::string_view> name = LookedAtName(entry);
        bool wanted = entry.byRevision == 0;
        if (!wanted && m_verDat.IsOpen()) {
            const auto recorded = m_verDat.Find(EntryName(entry));
            wanted = recorded && std::memcmp(recorded->revision, entry.revision, sizeof entry.revision) == 0;
        }
        requests.push_back({name ? std::string(*name) : std::string(), entry.size, wanted});
    }
    m_cardDigests =
        std::make_unique<CCardDigests>(std::move(requests), std::max(2u, std::thread::hardware_concurrency()));
}

bool CUpdateRun::IsUpToDate(int i) {
    FileEntry& entry = m_entries[i];
    // A missing file, a link or anything but a regular file is due: the write then refuses the last two.
    const CCardDigests::Result card = m_cardDigests->Take(static_cast<std::size_t>(i));
    if (!card.regular || card.size != entry.size)
        return false;
    if (entry.byRevision == 0)
        return card.digested && std::memcmp(card.digest, entry.digest, 16) == 0;

    if (!m_verDat.IsOpen())
        return false;
    const auto recorded = m_verDat.Find(EntryName(entry));
    if (!recorded || std::memcmp(recorded->revision, entry.revision, sizeof entry.revision) != 0)
        return false;
    if (!card.digested || std::memcmp(card.digest, recorded->digest, 16) != 0)
        return false;
    std::memcpy(entry.digest, card.digest, 16); // "ver.dat" goes on recording what the card holds
    return true;
}

bool CUpdateRun::EntryStep(int i) {
    FileEntry& entry = m_entries[i];
    const bool upToDate = IsUpToDate(i);
    const std::string_view name = EntryName(entry);
    const QString displayName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const std::string_view bareName = EntryFileName(entry);
    const QString fileName = QString::fromUtf8(bareName.data(), static_cast<qsizetype>(bareName.size()));
    ProgressRecords().EditByteProgress([&](ByteProgressRecord& progress) { progress.fileName = fileName; });

    if (upToDate) {
        ProgressRecords().EditFileStep([](FileStepRecord& step) { ++step.filesDone; });
        ProgressRecords().EditByteProgress([](ByteProgressRecord& progress) {
            progress.totalBytes = 0;
            progress.percent = 0;
        });
        // The current-file line shows the name just compared.
        PostFileStep();
        ProgressRecords().PostByteProgress(m_window, false);
        return true;
    }

    if (bareName == "table.css")
        m_styleSheetDue = true;
    ++m_downloads;
    m_request.ClearResponse();
    m_request.ClearFields();
    m_request.SetUrl(server::ScriptUrl(server::kGetScript));
    m_request.AddField(FormatText(QStringLiteral("f=%d"), {i}));
    ProgressRecords().EditByteProgress([&](ByteProgressRecord& progress) {
        progress.totalBytes = entry.size;
        progress.percent = 0;
    });
    AppendStatus(MessageString(64) + displayName);
    PostFileStep();

    // The content streams to a temporary file as it arrives and replaces the card's file only when whole.
    CDeviceFile file(name, entry.size, entry.byRevision == 0 ? entry.digest : nullptr);
    m_request.SetBodySink([&file](const char* data, std::size_t size) { return file.Accept(data, size); });
    if (m_request.Perform() != 0 && !file.Stopped()) {
        Box(55, MB_OK);
        return false;
    }
    if (file.AnswerSize() < 3) {
        Box(56, MB_OK);
        return false;
    }
    AppendStatus(FormatText(MessageString(59), {static_cast<long long>(file.AnswerSize() - 2)}));
    PostFileStep();
    if (!file.HasMarker()) {
        Box(57, MB_OK);
        return false;
    }
    // Only plain paths below the card's root, never the tool's own file and never through a link.
    if (file.CreationFault() == CDeviceFile::Fault::Folder) {
        Box(FormatText(MessageString(58), {1001 + i}), MB_OK);
        return false;
    }
    unsigned char digest[16];
    const CDeviceFile::Outcome outcome =
        file.CreationFault() == CDeviceFile::Fault::None ? file.Commit(digest) : CDeviceFile::Outcome::NotWritten;
    if (outcome == CDeviceFile::Outcome::NotWritten) {
        Box(FormatText(MessageString(58), {i + 1}), MB_OK);
        return false;
    }
    if (outcome == CDeviceFile::Outcome::Incomplete) {
        Box(51, MB_OK);
        return false;
    }
    std::memcpy(entry.digest, digest, 16); // what was written, not what the server announced
    m_cardDigests->Written(name);

    AppendStatus(MessageString(60));
    ProgressRecords().EditFileStep([](FileStepRecord& step) { ++step.filesDone; });
    PostFileStep();
    ProgressRecords().EditByteProgress([](ByteProgressRecord& progress) {
        progress.fileName.clear();
        progress.totalBytes = 0;
        progress.percent = 0;
    });
    ProgressRecords().PostByteProgress(m_window, false);
    return true;
}

} // namespace

int RunUpdate(UpdateJob& job) {
    CUpdateRun run(job);
    return run.Run();
}
