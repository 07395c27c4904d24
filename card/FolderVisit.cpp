/*
 * Moves the process's current directory into one child folder and back, and lists the current
 * directory. The previous directory is recorded first so that Leave can return to it. lstat with
 * S_ISDIR refuses a symlink before chdir. The current directory belongs to the whole process, so
 * every thread sees the change.
 */
#include "card/FolderVisit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

CFolderVisit::CFolderVisit(const QString& name) {
    std::error_code error;
    m_previous = std::filesystem::current_path(error);
    // When the current path cannot be read, nothing is entered, because there would be no way
    // back.
    if (error || name == u"." || name == u"..")
        return;
    const std::filesystem::path folder(name.toStdString());
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || ::chdir(folder.c_str()) != 0)
        return;
    m_entered = true;
    m_here = std::filesystem::current_path(error);
    // When the new path cannot be read, the object goes back at once and Entered stays false.
    if (error)
        Leave();
}

void CFolderVisit::Leave() {
    if (!m_entered)
        return;
    m_entered = false;
    std::error_code error;
    std::filesystem::current_path(m_previous, error);
}

std::vector<std::filesystem::directory_entry> CFolderVisit::Entries(Order order) {
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code error;
    // An error ends the listing; the entries read so far are still sorted and returned.
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [order](const auto& a, const auto& b) {
        std::error_code ignored;
        const bool aFolder = order == Order::FilesFirst && a.is_directory(ignored) && !a.is_symlink(ignored);
        const bool bFolder = order == Order::FilesFirst && b.is_directory(ignored) && !b.is_symlink(ignored);
        // With FilesFirst, everything that is not a real folder (symlinked folders included) sorts
        // before folders, and ties fall back to the file name.
        return aFolder != bFolder ? bFolder : a.path().filename() < b.path().filename();
    });
    return entries;
}
