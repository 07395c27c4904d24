#pragma once

#include <QString>

#include <filesystem>
#include <vector>

// One level of a walk through card folders: enters the named folder as the current directory (never
// through a symbolic link, never "." or "..") and goes back to where it was on Leave or destruction.
class CFolderVisit {
public:
    explicit CFolderVisit(const QString& name);
    ~CFolderVisit() { Leave(); }
    CFolderVisit(const CFolderVisit&) = delete;
    CFolderVisit& operator=(const CFolderVisit&) = delete;

    bool Entered() const { return m_entered; }
    // Full path of the folder entered.
    const std::filesystem::path& Here() const { return m_here; }
    void Leave();

    enum class Order { ByName, FilesFirst };
    // The folder's entries, in an order that is the same on every run.
    static std::vector<std::filesystem::directory_entry> Entries(Order order);

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_here;
    bool m_entered = false;
};
