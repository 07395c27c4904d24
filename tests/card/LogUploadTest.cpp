/*
 * Tests the upload of the log folder that sits beside the program on the card. Walk turns each
 * request the fake server saw into a short text, so announcements and uploads can be compared as
 * an ordered list, and failed records whether any step failed. The rules checked: a folder's files
 * go before its subfolders, and each subfolder is announced with its path below the root. Uploaded
 * files and emptied folders are removed, and after any failure nothing more is deleted. Symbolic
 * links and the names "." and ".." are left alone.
 */
#include "card/LogUpload.h"
#include "net/HttpRequest.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempCard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Response = FakeUpdateServer::Response;

class LogUploadTest : public testing::Test {
protected:
    void SetUp() override { setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1); }

    // Runs the walk the way the update worker does and returns the requests as short texts.
    std::vector<std::string> Walk() {
        CHttpRequest request;
        LogUploadWalk walk{request};
        // The program path is the card root plus a file name, so LogRoot gives the logs folder in
        // the card root.
        const QString programPath = QString::fromStdString((card.Root() / "quelmar").string());
        UploadLogDirectory(walk, LogRoot(programPath), QStringLiteral("*.*"));
        failed = walk.failed;
        std::vector<std::string> seen;
        for (const auto& r : server.Requests()) {
            // An announcement carries "dir=..." in its body, and an upload has two multipart
            // parts, the file and its name. Anything else is listed by its target, so stray
            // requests show up.
            if (r.target == "/script/logsetdir.php")
                seen.push_back("setdir " + r.body);
            else if (r.parts.size() == 2 && r.parts[0].name == "file" && r.parts[1].name == "name")
                seen.push_back("upload " + r.parts[0].fileName + "=" + r.parts[0].content +
                               " name=" + r.parts[1].content);
            else
                seen.push_back("other " + r.target);
        }
        return seen;
    }

    FakeUpdateServer server;
    TempCard card;
    bool failed = false;
};

TEST_F(LogUploadTest, RootFilesGoOutWithoutAnnouncementAndEverythingIsRemoved) {
    card.Write("logs/a.txt", "A");
    card.Write("logs/b.txt", "B");
    EXPECT_EQ(Walk(), (std::vector<std::string>{"upload a.txt=A name=a.txt", "upload b.txt=B name=b.txt"}));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(card.Exists("logs"));
    EXPECT_EQ(std::filesystem::current_path(), card.Root()) << "the current directory is restored";
}

TEST_F(LogUploadTest, SubfoldersAreAnnouncedOnEntryWithTheirPathBelowTheRoot) {
    card.Write("logs/2013/05/a.txt", "May");
    card.Write("logs/2013/z.txt", "Z");
    card.Write("logs/x y&z/c.txt", "C");
    card.Write("logs/root.txt", "R");
    // Files go before folders, so each file follows its own folder's announcement.
    EXPECT_EQ(Walk(), (std::vector<std::string>{"upload root.txt=R name=root.txt", "setdir dir=2013",
                                                "upload z.txt=Z name=z.txt", "setdir dir=2013%2F05",
                                                "upload a.txt=May name=a.txt", "setdir dir=x%20y%26z",
                                                "upload c.txt=C name=c.txt"}));
    EXPECT_FALSE(card.Exists("logs"));
}

TEST_F(LogUploadTest, EmptyRootIsRemovedAndAMissingOneNotCreated) {
    std::filesystem::create_directory("logs");
    EXPECT_TRUE(Walk().empty());
    EXPECT_FALSE(card.Exists("logs"));
    EXPECT_TRUE(Walk().empty());
    EXPECT_FALSE(card.Exists("logs"));
}

TEST_F(LogUploadTest, FailedUploadKeepsItAndEverythingAfterItOnTheCard) {
    for (int i = 1; i <= 5; ++i)
        card.Write("logs/sub/" + std::to_string(i) + ".txt", QByteArray::number(i));
    // The replies go in order to the five uploads, and the third is rejected with 500.
    server.Respond(
        "logupload.php",
        std::vector<Response>{{200, "", {}}, {200, "", {}}, {500, "rejected", {}}, {200, "", {}}, {200, "", {}}});
    const auto seen = Walk();
    // Six requests are one announcement and five uploads. Files 1 and 2 were deleted before the
    // failure and file 3 failed. Files 4 and 5 went out but are kept, since deletion stops at the
    // first failure.
    EXPECT_EQ(seen.size(), 6u) << "files 4 and 5 are still posted";
    EXPECT_TRUE(failed);
    EXPECT_FALSE(card.Exists("logs/sub/1.txt"));
    EXPECT_FALSE(card.Exists("logs/sub/2.txt"));
    for (const char* kept : {"logs/sub/3.txt", "logs/sub/4.txt", "logs/sub/5.txt"})
        EXPECT_EQ(card.Read(kept).size(), 1) << kept;
}

TEST_F(LogUploadTest, BrokenExchangeCountsAsFailedUpload) {
    card.Write("logs/a.txt", "A");
    // The reply is delivered cut short of its stated length. The upload counts as failed and the
    // file stays on the card.
    server.Respond("logupload.php",
                   Response{200, std::string(50000, 'x'), {}, FakeUpdateServer::Delivery::CutWithLength});
    Walk();
    EXPECT_TRUE(failed);
    EXPECT_EQ(card.Read("logs/a.txt"), "A");
}

TEST_F(LogUploadTest, SymbolicLinksAreNeitherFollowedUploadedNorDeleted) {
    card.Write("outside/secret.txt", "S");
    card.Write("logs/a.txt", "A");
    std::filesystem::create_symlink(card.Root() / "outside", card.Root() / "logs" / "linkdir");
    std::filesystem::create_symlink(card.Root() / "outside" / "secret.txt", card.Root() / "logs" / "link.txt");
    EXPECT_EQ(Walk(), std::vector<std::string>{"upload a.txt=A name=a.txt"});
    EXPECT_TRUE(std::filesystem::is_symlink(card.Root() / "logs" / "link.txt"));
    EXPECT_EQ(card.Read("outside/secret.txt"), "S");
    EXPECT_TRUE(failed) << "the root cannot be removed while the links stay";
}

TEST_F(LogUploadTest, DotNamesCauseNoRequest) {
    CHttpRequest request;
    LogUploadWalk walk{request};
    card.Write("a.txt", "A");
    // Called directly with "." and ".." as the folder while a file sits in the current directory.
    // Neither call sends a request or deletes anything.
    UploadLogDirectory(walk, QStringLiteral("."), QStringLiteral("*.*"));
    UploadLogDirectory(walk, QStringLiteral(".."), QStringLiteral("*.*"));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(card.Exists("a.txt"));
}

TEST_F(LogUploadTest, FolderTheServerRefusesKeepsItsFiles) {
    card.Write("logs/2013/a.txt", "A");
    card.Write("logs/2014/b.txt", "B");
    server.SetHandler([](const FakeUpdateServer::Request& request) {
        // Only the announcement of 2013 is refused, with 403. Every other request is answered with
        // 200.
        const bool refused = request.body == "dir=2013";
        return Response{refused ? 403 : 200, refused ? "no" : "ok", {}};
    });
    EXPECT_EQ(Walk(), (std::vector<std::string>{"setdir dir=2013", "setdir dir=2014", "upload b.txt=B name=b.txt"}))
        << "nothing of the refused folder goes out, so nothing lands in the folder announced before";
    EXPECT_TRUE(failed);
    EXPECT_EQ(card.Read("logs/2013/a.txt"), "A");
    EXPECT_EQ(card.Read("logs/2014/b.txt"), "B") << "after a failure nothing is deleted";
}

TEST(LogRootTest, NoProgramPathNoLogRoot) {
    EXPECT_EQ(LogRoot(QString()), QString());
    // The log root is the logs folder in the folder holding the program, and an empty program path
    // gives an empty root.
    EXPECT_EQ(LogRoot(QStringLiteral("/media/card/quelmar")), QStringLiteral("/media/card/logs"));
}

} // namespace
