#include "update/LogUpload.h"

#include "update/FormEncoding.h"
#include "update/HttpRequest.h"
#include "update/ServerAddresses.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool IsRealDirectory(const std::filesystem::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Entries of the current directory: files before folders, each by name. A folder's files thus go out
// right after its announcement, before a subfolder announces itself, so the server files every log
// under its own folder; and every run walks the same order.
std::vector<std::filesystem::directory_entry> ListCurrentDirectory() {
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        std::error_code ignored;
        const bool aFolder = a.is_directory(ignored) && !a.is_symlink(ignored);
        const bool bFolder = b.is_directory(ignored) && !b.is_symlink(ignored);
        return aFolder != bFolder ? bFolder : a.path().filename() < b.path().filename();
    });
    return entries;
}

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

void AnnounceDirectory(LogUploadWalk& walk, const std::filesystem::path& directory) {
    const QString value = QString::fromStdString(directory.lexically_relative(walk.root).generic_string());
    CHttpRequest& request = walk.request;
    request.ClearFields();
    request.AddField(QStringLiteral("dir=") + FormValue(value));
    request.SetUrl(server::ScriptUrl(server::kLogSetDirScript).toUtf8().constData());
    request.Perform(); // the announcement's outcome does not matter
}

} // namespace

QString LogRoot(const QString& programPath) {
    return QFileInfo(programPath).absolutePath() + QStringLiteral("/logs");
}

void UploadLogDirectory(LogUploadWalk& walk, const QString& name, const QString& pattern) {
    std::error_code error;
    const std::filesystem::path previous = std::filesystem::current_path(error);
    if (error || name == u"." || name == u"..")
        return;
    const std::filesystem::path directory(name.toStdString());
    if (!IsRealDirectory(directory) || ::chdir(directory.c_str()) != 0)
        return;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (error) {
        std::filesystem::current_path(previous, error);
        return;
    }

    if (walk.root.empty())
        walk.root = here; // the root's own files go out without an announcement
    else
        AnnounceDirectory(walk, here);

    for (const auto& entry : ListCurrentDirectory()) {
        const std::string fileName = entry.path().filename().string();
        if (entry.is_symlink(error))
            continue;
        if (entry.is_directory(error)) {
            UploadLogDirectory(walk, QString::fromStdString(fileName), pattern);
            continue;
        }
        if (!entry.is_regular_file(error))
            continue;
        if (!Upload(walk, fileName))
            walk.failed = true;
        else if (!walk.failed && ::unlink(fileName.c_str()) != 0)
            walk.failed = true;
    }

    std::filesystem::current_path(previous, error);
    if (!walk.failed && ::rmdir(directory.c_str()) != 0)
        walk.failed = true;
}
