#include "update/ClientSelfUpdate.h"

#include "core/ClientVersion.h"
#include "core/JobMessages.h"
#include "core/MessageCatalog.h"
#include "core/ProgressRecords.h"
#include "core/TextFormat.h"
#include "net/HttpRequest.h"
#include "platform/AtomicFile.h"
#include "platform/CodeSignature.h"
#include "platform/ProgramPath.h"

#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace {

// Text 58's number when the new client's file cannot be created: no list entry is involved.
constexpr int kNewClientFileNumber = 0;
// No client is larger: a body that does not end fills neither the card nor the memory.
constexpr std::uint64_t kMaxDownloadSize = 2ull * 1024 * 1024 * 1024;

std::string NewClientName() {
    return (QStringLiteral("new_") + platform::ClientFileName()).toStdString();
}
std::string OldClientName() {
    return (QStringLiteral("old_") + platform::ClientFileName()).toStdString();
}

// A rename that fails when the target exists, as on the original platform.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot rename without replacing: look first.
    struct stat info;
    if (::lstat(to.c_str(), &info) == 0)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

bool DownloadClient(UpdateJob& job, CHttpRequest& clientRequest, const QByteArray& address) {
    IJobHost& window = *job.window;
    ProgressRecords().ReplaceStatus(MessageString(52));
    ProgressRecords().PostFileStep(window, true);

    // The body streams into the file as it arrives, never more than kMaxDownloadSize bytes.
    const std::string newClient = NewClientName();
    platform::CAtomicFile file;
    if (!file.Create(newClient)) {
        window.MessageBox(FormatText(MessageString(58), {kNewClientFileNumber}), MB_OK);
        return false;
    }
    std::uint64_t received = 0;
    bool written = true;
    clientRequest.SetBodySink([&](const char* data, std::size_t size) {
        received += size;
        written = file.Write(data, size);
        return written && received <= kMaxDownloadSize;
    });
    clientRequest.SetProgressFunction(&ReportClientProgress, &job);
    clientRequest.SetUrl(address.constData());
    // An error page is no client: only a 2xx answer counts as downloaded.
    const long status = clientRequest.Perform() == 0 ? clientRequest.ResponseStatus() : 0;
    if (!written || (status >= 200 && status <= 299 && !file.Commit())) {
        window.MessageBox(FormatText(MessageString(58), {kNewClientFileNumber}), MB_OK);
        return false;
    }
    if (status < 200 || status > 299) {
        window.MessageBox(MessageString(53), MB_OK);
        return false;
    }
    // Only a client signed by a trusted publisher, and newer than this one, is ever started: an older
    // or the same version would downgrade the tool or hand over to itself without end.
    const auto version = platform::VerifySignedFile(newClient);
    if (!version || *version <= static_cast<std::uint32_t>(ClientVersionNumber())) {
        ::unlink(newClient.c_str());
        window.MessageBox(MessageString(53), MB_OK);
        return false;
    }
    window.PostMessage(WM_APP_RESTART, 1);
    return true;
}

void StartNewClient() {
    std::error_code error;
    const auto program = std::filesystem::current_path(error) / NewClientName();
    if (!error)
        platform::StartProgram(program, {QStringLiteral("/e")});
}

void CleanUpClient() {
    CleanUpClientAt(platform::ProgramFilePath());
}

void CleanUpClientAt(const QString& path) {
    const QString clientName = platform::ClientFileName();
    if (path.size() < clientName.size())
        return;
    const QString ownName = QFileInfo(path).fileName();
    if (ownName == clientName)
        return;           // already running under the client's name
    QThread::msleep(500); // the old client is ending
    const std::string client = clientName.toStdString();
    const std::string old = OldClientName();
    if (!RenameNoReplace(client, old))
        return;
    if (!RenameNoReplace(ownName.toStdString(), client)) {
        ::rename(old.c_str(), client.c_str());
        return;
    }
    ::unlink(old.c_str());
}
