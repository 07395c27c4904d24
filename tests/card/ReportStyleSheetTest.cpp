/*
 * Tests InstallReportStyleSheet and CreateParentDirectories inside a temporary card folder from
 * TempCard, whose root is the working directory, so the relative paths here resolve inside it.
 * InstallReportStyleSheet copies Reports/table.css over every existing file named exactly
 * table.css below Reports, at any depth, and into AppData/Farrow/Reports. It neither follows nor
 * replaces symbolic links. CreateParentDirectories takes a backslash-separated path, creates each
 * folder before the last component, and returns false on success and true on failure.
 */
#include "card/ReportStyleSheet.h"
#include "tests/support/TempCard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

// The tree mixes nested copies, an unrelated file, a name differing only in case and a folder with
// no style sheet, so each rule of the walk is checked in one run.
TEST(ReportStyleSheetTest, CopiesOnlyOverExistingStyleSheetsAtAnyDepth) {
    TempCard card;
    card.Write("Reports/table.css", "new");
    card.Write("Reports/Old/table.css", "old");
    card.Write("Reports/Old/Sub/table.css", "old");
    card.Write("Reports/Old/report.html", "r");
    card.Write("Reports/Other/Table.CSS", "old");
    std::filesystem::create_directories("Reports/Empty");
    InstallReportStyleSheet();
    EXPECT_EQ(card.Read("Reports/table.css"), "new");
    EXPECT_EQ(card.Read("Reports/Old/table.css"), "new");
    EXPECT_EQ(card.Read("Reports/Old/Sub/table.css"), "new");
    EXPECT_EQ(card.Read("Reports/Old/report.html"), "r");
    EXPECT_EQ(card.Read("Reports/Other/Table.CSS"), "old") << "the name is compared exactly";
    // Only files that already exist are overwritten: a folder without table.css does not get one.
    EXPECT_FALSE(card.Exists("Reports/Empty/table.css"));
    // The second report folder always receives a copy, even though it did not exist before the
    // call.
    EXPECT_EQ(card.Read("AppData/Farrow/Reports/table.css"), "new");
    // The installer must leave the working directory at the card root when it returns.
    EXPECT_EQ(std::filesystem::current_path(), card.Root());
}

TEST(ReportStyleSheetTest, OverwritesTheSecondReportFolderAndFollowsNoLink) {
    TempCard card;
    card.Write("Reports/table.css", "new");
    card.Write("AppData/Farrow/Reports/table.css", "old");
    card.Write("elsewhere/table.css", "keep");
    // The link leads to a folder holding table.css; following it during the walk would turn "keep"
    // into "new".
    std::filesystem::create_directory_symlink(card.Root() / "elsewhere", card.Root() / "Reports" / "link");
    InstallReportStyleSheet();
    EXPECT_EQ(card.Read("AppData/Farrow/Reports/table.css"), "new");
    EXPECT_EQ(card.Read("elsewhere/table.css"), "keep");
}

TEST(ReportStyleSheetTest, LinksOnTheSecondFolderPathAreNeitherFollowedNorReplaced) {
    // Each component of AppData/Farrow/Reports in turn is a link to "outside". Afterwards
    // "outside" must still hold only keep.txt, and the link must not have been swapped for a real
    // folder.
    for (const char* link : {"AppData", "AppData/Farrow", "AppData/Farrow/Reports"}) {
        SCOPED_TRACE(link);
        TempCard card;
        card.Write("Reports/table.css", "new");
        card.Write("outside/keep.txt", "keep");
        const std::filesystem::path at = card.Root() / link;
        // The link's parent has to exist first; for "AppData" that parent is the root itself.
        std::filesystem::create_directories(at.parent_path());
        std::filesystem::create_directory_symlink(card.Root() / "outside", at);
        InstallReportStyleSheet();
        EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(card.Root() / "outside"),
                                                     std::filesystem::directory_iterator()),
                  std::vector<std::filesystem::path>{card.Root() / "outside" / "keep.txt"});
        EXPECT_TRUE(std::filesystem::is_symlink(at));
    }
}

// Without Reports/table.css there is nothing to copy, but the second folder is still created.
TEST(ReportStyleSheetTest, MissingReportsFolderChangesNothingButTheSecondFolder) {
    TempCard card;
    InstallReportStyleSheet();
    EXPECT_TRUE(std::filesystem::is_directory("AppData/Farrow/Reports"));
    EXPECT_FALSE(card.Exists("AppData/Farrow/Reports/table.css"));
}

TEST(CreateParentDirectoriesTest, CreatesEveryFolderButNotTheFileName) {
    TempCard card;
    // Backslashes separate the components and the last one is taken as the file name, so only
    // Reports and Reports/2013 are made.
    EXPECT_FALSE(CreateParentDirectories(QStringLiteral("Reports\\2013\\table.css")));
    EXPECT_TRUE(std::filesystem::is_directory("Reports/2013"));
    EXPECT_FALSE(card.Exists("Reports/2013/table.css"));
    // A bare name has no folder to create, so the call succeeds and writes nothing.
    EXPECT_FALSE(CreateParentDirectories(QStringLiteral("plain.txt")));
    EXPECT_FALSE(card.Exists("plain.txt"));
}

TEST(CreateParentDirectoriesTest, AFileOfTheFolderNameCountsAsThereAndABlockedFolderFails) {
    TempCard card;
    card.Write("DATA", "a file");
    // An existing file with the folder's name counts as that folder being present, so no error is
    // reported here.
    EXPECT_FALSE(CreateParentDirectories(QStringLiteral("DATA\\A.BIN"))) << "the file's creation fails later instead";
    EXPECT_TRUE(CreateParentDirectories(QStringLiteral("DATA\\SUB\\A.BIN"))) << "no folder can be made below a file";
}

TEST(CreateParentDirectoriesTest, ReadOnlyFolderFailsAtTheFirstFolder) {
    // Directory permissions do not stop root, so the expected failure would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempCard card;
    std::filesystem::create_directory("locked");
    ::chmod("locked", 0555);
    // Creation fails at locked/a and stops there, so a and b are never attempted below it.
    EXPECT_TRUE(CreateParentDirectories(QStringLiteral("locked\\a\\b\\c.txt")));
    EXPECT_FALSE(card.Exists("locked/a"));
    ::chmod("locked", 0755);
}

TEST(CreateParentDirectoriesTest, LooksAtNoMoreThan248Characters) {
    TempCard card;
    // The path is 250 'a' characters plus "\x.txt", 256 in all. The first 248 are all 'a' with no
    // backslash, so they read as a bare file name and no folder is made.
    const QString deep = QString(250, u'a') + QStringLiteral("\\x.txt");
    EXPECT_FALSE(CreateParentDirectories(deep));
    EXPECT_FALSE(card.Exists(std::string(250, 'a')));
}

} // namespace
