/*
 * Tests the client self-update. DownloadClient should save a signed, newer program as new_quelmar
 * and post exactly one restart message, and it should refuse unsigned, untrusted, not-newer,
 * error-page and cut downloads with one box and no file. A "Client Update:" login answer to
 * RunUpdate should reach the same download. CleanUpClientAt should settle which file holds the
 * client name. The fixture points the trusted keys and the server URL at this test's key and fake
 * server, and TempCard makes new_quelmar land in a temporary folder.
 */
#include "update/ClientSelfUpdate.h"
#include "core/JobMessages.h"
#include "core/UpdateJob.h"
#include "net/HttpRequest.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedJobHost.h"
#include "tests/support/Signing.h"
#include "tests/support/TempCard.h"
#include "update/UpdateWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

using Response = FakeUpdateServer::Response;

class ClientSelfUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        // Only the fixture's public key is trusted, so a program signed with any other key pair
        // must be refused.
        setenv("QUELMAR_TRUSTED_KEYS", key.PublicHex().constData(), 1);
        setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1);
        host = std::make_shared<ScriptedJobHost>();
        job.window = host;
        job.serial = QStringLiteral("S");
        job.password = QStringLiteral("P");
    }
    void TearDown() override { unsetenv("QUELMAR_TRUSTED_KEYS"); }

    // Signed for a version above this client's (310) unless told otherwise.
    QByteArray Signed(const QByteArray& program, std::uint32_t version = 311) const {
        // The key's secret half signs the program, matching the public half placed in
        // QUELMAR_TRUSTED_KEYS.
        return SignedProgram(program, version, key.secretKey);
    }
    bool Download() {
        CHttpRequest request;
        return DownloadClient(job, request, QByteArray::fromStdString(server.BaseUrl() + "client/quelmar"));
    }
    bool RestartAsked() const {
        const auto messages = host->Messages();
        // Exactly one restart message is required. A duplicate post fails the check just as a
        // missing one does.
        return std::count(messages.begin(), messages.end(), WM_APP_RESTART) == 1;
    }

    PublisherKey key;
    FakeUpdateServer server;
    TempCard card;
    std::shared_ptr<ScriptedJobHost> host;
    UpdateJob job;
};

TEST_F(ClientSelfUpdateTest, SignedClientIsWrittenAndARestartAsked) {
    const QByteArray program = Signed("new client program");
    server.Respond("client/quelmar", Response{200, program.toStdString(), {}});
    EXPECT_TRUE(Download());
    EXPECT_EQ(card.Read("new_quelmar"), program);
    EXPECT_TRUE(RestartAsked());
    EXPECT_TRUE(host->Boxes().empty());
    EXPECT_EQ(host->StatusTexts().at(0), u"Downloading client udate... \r\n");
    EXPECT_EQ(server.Requests().at(0).method, "GET");
}

TEST_F(ClientSelfUpdateTest, FailuresShowTheirBoxAndStartNothing) {
    struct Case {
        const char* name;
        Response answer;
        QString box;
        bool leavesFile;
    };
    // Every failure kind expects the same box text, so the table checks that they all end the same
    // way and leave no file behind.
    const std::vector<Case> cases = {
        {"unsigned", {200, "plain program", {}}, QStringLiteral("Error downloading data"), false},
        {"signed by nobody trusted",
         {200, SignedProgram("p", 311, PublisherKey().secretKey).toStdString(), {}},
         QStringLiteral("Error downloading data"),
         false},
        {"this client's own version",
         {200, Signed("p", 310).toStdString(), {}},
         QStringLiteral("Error downloading data"),
         false},
        {"an older version",
         {200, Signed("p", 309).toStdString(), {}},
         QStringLiteral("Error downloading data"),
         false},
        {"error page", {404, Signed("page").toStdString(), {}}, QStringLiteral("Error downloading data"), false},
        {"cut connection",
         {200, Signed(QByteArray(50000, 'p')).toStdString(), {}, FakeUpdateServer::Delivery::CutWithLength},
         QStringLiteral("Error downloading data"),
         false},
    };
    for (const Case& c : cases) {
        // A new host per case keeps each case's boxes and messages apart.
        host = std::make_shared<ScriptedJobHost>();
        job.window = host;
        server.Respond("client/quelmar", c.answer);
        EXPECT_FALSE(Download()) << c.name;
        EXPECT_EQ(host->BoxTexts(), std::vector<QString>{c.box}) << c.name;
        EXPECT_FALSE(RestartAsked()) << c.name;
        EXPECT_FALSE(card.Exists("new_quelmar")) << c.name << ": a file that fails the check is deleted";
    }
}

TEST_F(ClientSelfUpdateTest, FileThatCannotBeCreatedShowsText58) {
    // A folder holding the name new_quelmar makes creating the file fail.
    std::filesystem::create_directory("new_quelmar");
    server.Respond("client/quelmar", Response{200, Signed("p").toStdString(), {}});
    EXPECT_FALSE(Download());
    EXPECT_EQ(host->BoxTexts(), std::vector<QString>{QStringLiteral("Cannot create file (0)")});
}

TEST_F(ClientSelfUpdateTest, UpdateAnswerCHandsOverToTheNewClient) {
    server.Respond("update.php", Response{200, "Client Update: " + server.BaseUrl() + "client/quelmar", {}});
    server.Respond("client/quelmar", Response{200, Signed("p").toStdString(), {}});
    RunUpdate(job);
    EXPECT_TRUE(job.succeeded);
    EXPECT_TRUE(RestartAsked());
    // The client download is expected to send an empty cookie even though it follows the login.
    EXPECT_EQ(server.RequestsTo("client/quelmar").at(0).cookie, "") << "the client request carries no job cookies";
}

TEST(CleanUpClientTest, HandsTheClientNameOver) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, QByteArray>> before;
        std::string running;
        std::vector<std::pair<std::string, QByteArray>> after;
    };
    // Traced: running as quelmar changes nothing. Running as new_quelmar with old_quelmar present
    // also changes nothing. Running as new_quelmar alone replaces quelmar's content with "new" and
    // removes new_quelmar.
    const std::vector<Case> cases = {
        {"already the client's name",
         {{"quelmar", "old"}, {"new_quelmar", "new"}},
         "quelmar",
         {{"new_quelmar", "new"}, {"quelmar", "old"}}},
        {"left-over old file",
         {{"quelmar", "old"}, {"new_quelmar", "new"}, {"old_quelmar", "older"}},
         "new_quelmar",
         {{"new_quelmar", "new"}, {"old_quelmar", "older"}, {"quelmar", "old"}}},
        {"success", {{"quelmar", "old"}, {"new_quelmar", "new"}}, "new_quelmar", {{"quelmar", "new"}}},
    };
    // Each list is in name order, as the check below sorts what it finds.
    for (const Case& c : cases) {
        TempCard card;
        for (const auto& [name, content] : c.before)
            card.Write(name, content);
        // The running program's path is absolute, built from the card root.
        CleanUpClientAt(QString::fromStdString((card.Root() / c.running).string()));
        std::vector<std::pair<std::string, QByteArray>> after;
        for (const auto& entry : std::filesystem::directory_iterator(card.Root()))
            after.emplace_back(entry.path().filename().string(), card.Read(entry.path().filename().string()));
        // Sorting the pairs by name puts the found files in the same order as the expected lists.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, c.after) << c.name;
    }
}

} // namespace
