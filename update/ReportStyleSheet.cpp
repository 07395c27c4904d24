/*
 * Spreads the report style sheet "table.css" from the Reports folder. InstallReportStyleSheet
 * walks the Reports tree and overwrites every other "table.css" already there with the source
 * copy, then creates "AppData/Farrow/Reports" and copies the sheet into it. The walk changes the
 * process's working directory into each folder and restores it afterwards, so paths given to it
 * must not depend on the directory it is in. CreateParentDirectories creates, in turn, each folder
 * of a backslash-separated card path.
 */
#include "update/ReportStyleSheet.h"

#include "platform/AtomicFile.h"
#include "update/CardPath.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace {

constexpr char kStyleSheet[] = "table.css";

// Copies with overwriting, under a temporary name and a rename; the result is not needed.
void CopyReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // An unreadable source means nothing is written; the whole file is read into memory first.
    QFile source(QString::fromStdString(from.string()));
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = source.readAll();
    platform::WriteFileAtomically(to, content.constData(), static_cast<size_t>(content.size()));
}

bool IsRealDirectory(const std::filesystem::path& path) {
    struct stat info;
    // lstat rather than stat, so a link to a folder is not treated as a folder.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void InstallReportStyleSheet() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return;
    // The source is made absolute because the walk descends with chdir; a relative "Reports" would
    // name a different folder inside each subfolder.
    PropagateStyleSheet(current / "Reports", QStringLiteral("Reports"));
    // Parents are created before children; errors, including an existing folder, are ignored.
    for (const char* folder : {"AppData", "AppData/Farrow", "AppData/Farrow/Reports"})
        ::mkdir(folder, 0777);
    CopyReplacing("Reports/table.css", "AppData/Farrow/Reports/table.css");
}

void PropagateStyleSheet(const std::filesystem::path& source, const QString& name) {
    std::error_code error;
    const std::filesystem::path previous = std::filesystem::current_path(error);
    // Refusing "." and ".." keeps the walk from looping on itself or climbing out of the tree.
    if (error || name == u"." || name == u"..")
        return;
    const std::filesystem::path folder(name.toStdString());
    if (!IsRealDirectory(folder) || ::chdir(folder.c_str()) != 0)
        return;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (error) {
        std::filesystem::current_path(previous, error);
        return;
    }

    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });

    // The source folder's own sheet is skipped so it is never copied onto itself. Folders without
    // a "table.css" get none.
    const bool isSource = here.lexically_normal() == source.lexically_normal();
    for (const auto& entry : entries) {
        // Links are skipped, so a linked folder is never walked.
        if (entry.is_symlink(error))
            continue;
        if (entry.is_directory(error)) {
            PropagateStyleSheet(source, QString::fromStdString(entry.path().filename().string()));
        } else if (!isSource && entry.path().filename() == kStyleSheet) {
            CopyReplacing(source / kStyleSheet, here / kStyleSheet);
        }
    }
    std::filesystem::current_path(previous, error);
}

bool CreateParentDirectories(const QString& path) {
    QString prefix;
    // Only the first 248 characters are scanned, so folders ending beyond that are not created.
    // For "a\b\c.css" the prefixes "a" and "a\b" are created; the true result means one could not
    // be made.
    const qsizetype end = std::min<qsizetype>(path.size(), 248);
    for (qsizetype i = 0; i < end; ++i) {
        if (path[i] == u'\\') {
            if (::mkdir(CardFilePath(prefix).c_str(), 0777) != 0 && errno != EEXIST)
                return true;
        }
        prefix += path[i];
    }
    return false;
}
