#include "card/LogUpload.h"

#include "card/FolderVisit.h"
#include "net/FormEncoding.h"
#include "net/HttpRequest.h"
#include "net/ServerAddresses.h"

#include <QFileInfo>

#include <unistd.h>

#include <string>
#include <system_error>

namespace {

// An upload counts only when the server accepted it with a 2xx status.
bool Upload(LogUploadWalk& walk, const std::string& fileName) {
    CHttpRequest& request = walk.request;
    request.ClearFields();
    request.AddFormPart("file", FormPartKind::File, fileName.c_str());
    request.AddFormPart("name", FormPartKind::CopyContents, fileName.c_str());
    request.SetUrl(server::ScriptUrl(server::kLogUploadScript).toUtf8().constData());
    const long status = request.Perform() == 0 ? request.ResponseStatus() : 0;
    return status >= 200 && status <= 299;
}

// A folder counts as announced only when the server accepted it with a 2xx status: otherwise its files
// would be filed under the folder announced before.
bool AnnounceDirectory(LogUploadWalk& walk, const std::filesystem::path& directory) {
    const QString value = QString::fromStdString(directory.lexically_relative(walk.root).generic_string());
    CHttpRequest& request = walk.request;
    request.ClearFields();
    request.AddField(QStringLiteral("dir=") + FormValue(value));
    request.SetUrl(server::ScriptUrl(server::kLogSetDirScript).toUtf8().constData());
    const long status = request.Perform() == 0 ? request.ResponseStatus() : 0;
    return status >= 200 && status <= 299;
}

} // namespace

QString LogRoot(const QString& programPath) {
    if (programPath.isEmpty())
        return {}; // never the file system's own /logs
    return QFileInfo(programPath).absolutePath() + QStringLiteral("/logs");
}

void UploadLogDirectory(LogUploadWalk& walk, const QString& name, const QString& pattern) {
    CFolderVisit visit(name);
    if (!visit.Entered())
        return;
    bool announced = true;
    if (walk.root.empty())
        walk.root = visit.Here(); // the root's own files go out without an announcement
    else
        announced = AnnounceDirectory(walk, visit.Here());
    if (!announced)
        walk.failed = true; // its files stay on the card for the next update

    // Files before folders: a folder's files go out right after its announcement, before a subfolder
    // announces itself, so the server files every log under its own folder.
    std::error_code error;
    for (const auto& entry : CFolderVisit::Entries(CFolderVisit::Order::FilesFirst)) {
        const std::string fileName = entry.path().filename().string();
        if (entry.is_symlink(error))
            continue;
        if (entry.is_directory(error)) {
            UploadLogDirectory(walk, QString::fromStdString(fileName), pattern);
            continue;
        }
        if (!announced || !entry.is_regular_file(error))
            continue;
        if (!Upload(walk, fileName))
            walk.failed = true;
        else if (!walk.failed && ::unlink(fileName.c_str()) != 0)
            walk.failed = true;
    }

    visit.Leave();
    if (!walk.failed && ::rmdir(name.toStdString().c_str()) != 0)
        walk.failed = true;
}
