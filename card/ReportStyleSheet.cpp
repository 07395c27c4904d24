#include "card/ReportStyleSheet.h"

#include "card/FolderVisit.h"
#include "platform/AtomicFile.h"

#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace {

constexpr char kStyleSheet[] = "table.css";

// Copies with overwriting, block by block under a temporary name and a rename; only a regular file
// reached without a link is read. The result is not needed.
void CopyReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    const platform::CFileHandle source = platform::OpenRegularFile(from);
    platform::CAtomicFile target;
    if (source.IsOpen() && target.Create(to) && target.WriteFrom(source.Get()))
        target.Commit();
}

} // namespace

void InstallReportStyleSheet() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return;
    PropagateStyleSheet(current / "Reports", QStringLiteral("Reports"));
    CreateParentDirectories(QStringLiteral("AppData\\Farrow\\Reports\\table.css"));
    CopyReplacing("Reports/table.css", "AppData/Farrow/Reports/table.css");
}

void PropagateStyleSheet(const std::filesystem::path& source, const QString& name) {
    CFolderVisit visit(name);
    if (!visit.Entered())
        return;
    const std::filesystem::path& here = visit.Here();
    const bool isSource = here.lexically_normal() == source.lexically_normal();
    std::error_code error;
    for (const auto& entry : CFolderVisit::Entries(CFolderVisit::Order::ByName)) {
        if (entry.is_symlink(error))
            continue;
        if (entry.is_directory(error))
            PropagateStyleSheet(source, QString::fromStdString(entry.path().filename().string()));
        else if (!isSource && entry.path().filename() == kStyleSheet)
            CopyReplacing(source / kStyleSheet, kStyleSheet); // into the folder entered, by a relative name
    }
}

bool CreateParentDirectories(const QString& path) {
    QString folders = path.left(248);
    const QStringList parts = folders.replace(u'/', u'\\').split(u'\\');
    // Each folder is made inside the one before it, opened without following a link.
    platform::CFileHandle folder(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i] == u".")
            continue;
        const QByteArray name = parts[i].toUtf8();
        if (!folder.IsOpen() || name == ".." ||
            (::mkdirat(folder.Get(), name.constData(), 0777) != 0 && errno != EEXIST))
            return true;
        // A name that exists but is no folder counts as there: the next folder, or the file, fails.
        folder = platform::CFileHandle(
            ::openat(folder.Get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return false;
}
