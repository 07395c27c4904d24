#include "card/ReportStyleSheet.h"

#include "card/CardPath.h"
#include "card/FolderVisit.h"
#include "platform/AtomicFile.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

constexpr char kStyleSheet[] = "table.css";

// Copies with overwriting, under a temporary name and a rename; the result is not needed.
void CopyReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    QFile source(QString::fromStdString(from.string()));
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = source.readAll();
    platform::WriteFileAtomically(to, content.constData(), static_cast<size_t>(content.size()));
}

} // namespace

void InstallReportStyleSheet() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return;
    PropagateStyleSheet(current / "Reports", QStringLiteral("Reports"));
    for (const char* folder : {"AppData", "AppData/Farrow", "AppData/Farrow/Reports"})
        ::mkdir(folder, 0777);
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
            CopyReplacing(source / kStyleSheet, here / kStyleSheet);
    }
}

bool CreateParentDirectories(const QString& path) {
    QString prefix;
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
