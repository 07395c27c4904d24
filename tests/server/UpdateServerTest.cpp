/*
 * Tests the name checks and the HTTP update server end to end. The fixture builds demo data in a
 * temporary folder, opens its database, adds an unregistered device, binds the server to a free
 * loopback port and serves on a separate thread until TearDown stops it. Post sends form bodies to
 * /script/ with the headers saved so far; Login checks the first byte of the update answer and
 * keeps the session cookie, so later calls in a test act inside that session. The tests cover
 * login answers, password storage, scripts that require a session, the file list and file
 * downloads, registration, log uploads and the manual link.
 */
#include "server/UpdateServer.h"
#include "server/DemoData.h"
#include "server/SafeName.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A name passes only if it has no path separator, drive colon or control character and is neither
// empty, "." nor ".."; a folder must be relative and made of such names, with no empty part.
TEST(SafeNameTest, OnlyPlainNamesAndFoldersPass) {
    for (const char* name : {"a.log", "2026", "x y&z", ".hidden"})
        EXPECT_TRUE(IsSafeName(name)) << name;
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "C:x", "tab\tname"})
        EXPECT_FALSE(IsSafeName(name)) << name;
    EXPECT_EQ(SafeRelativeFolder("2026/12"), "2026/12");
    for (const char* folder : {"../x", "2026/../..", "/abs", "a//b", "2026/"})
        EXPECT_FALSE(SafeRelativeFolder(folder)) << folder;
    EXPECT_TRUE(IsSafeSerial("DEMO00001"));
    EXPECT_FALSE(IsSafeSerial("../DEMO"));
}

class UpdateServerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(MakeDemoData(data, &error)) << error;
        ASSERT_TRUE(database.Open(data.Database().string(), &error)) << error;
        ASSERT_TRUE(database.AddDevice("NEW0001", "new-pass", &error)) << error;
        // Port 0 lets the system choose a free port; Bind reports the port it got, and anything
        // above 0 counts as success.
        port = server.Bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        thread = std::thread([this] { server.Listen(); });
        // Requests are only sent once the listening thread is serving; otherwise the first one
        // could arrive before the socket accepts.
        server.WaitUntilServing();
    }
    void TearDown() override {
        // Stop has to come before join, or Listen never returns and the join blocks.
        server.Stop();
        thread.join();
    }
    httplib::Result Post(const std::string& script, const std::string& body) {
        return client->Post(("/script/" + script).c_str(), headers, body, "application/x-www-form-urlencoded");
    }
    void Login(const std::string& serial, const std::string& password, char expected) {
        auto result = Post("update.php", "serial=" + serial + "&pwd=" + password + "&clientversion=310");
        ASSERT_TRUE(result);
        ASSERT_FALSE(result->body.empty());
        EXPECT_EQ(result->body[0], expected);
        const std::string cookie = result->get_header_value("Set-Cookie");
        // Only the name=value part before the first ';' is sent back; cookie attributes are
        // dropped.
        if (!cookie.empty())
            headers = {{"Cookie", cookie.substr(0, cookie.find(';'))}};
    }

    QTemporaryDir temporary;
    DataFolder data{temporary.path().toStdString(), {}};
    CDatabase database;
    CUpdateServer server{data, database};
    int port = 0;
    std::thread thread;
    std::unique_ptr<httplib::Client> client;
    httplib::Headers headers;
};

TEST_F(UpdateServerTest, LoginAnswersFollowTheDevicesState) {
    // A wrong password and an unknown serial get the same 'I'; an unregistered device gets 'U' and
    // a ready one 'L'.
    Login("DEMO00001", "wrong", 'I');
    Login("NOBODY", "x", 'I');
    Login("NEW0001", "new-pass", 'U');
    Login("DEMO00001", "demo-pass", 'L');
    // With a newer client version on file (311 against 310 from the client) and a client file
    // present, the answer becomes 'C' and carries the client's download address.
    std::ofstream(data.ClientVersion()) << "311\n";
    std::ofstream(data.ClientFile()) << "signed client";
    Login("DEMO00001", "demo-pass", 'C');
    auto answer = Post("update.php", "serial=DEMO00001&pwd=demo-pass&clientversion=310");
    EXPECT_EQ(answer->body, "Client Update: http://127.0.0.1:" + std::to_string(port) + "/files/client/quelmar");
}

TEST_F(UpdateServerTest, PasswordsAreStoredOnlyAsArgon2idHashes) {
    sqlite3* db = nullptr;
    // The database is opened directly with SQLite so the stored column can be read as it lies on
    // disk.
    ASSERT_EQ(sqlite3_open(data.Database().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT password_hash FROM devices WHERE serial = 'NEW0001'", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const std::string hash = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("new-pass"), std::string::npos);
}

TEST_F(UpdateServerTest, ScriptsAfterTheLoginNeedItsSession) {
    for (const char* script : {"get.php", "register.php", "logsetdir.php", "logupload.php"}) {
        auto result = Post(script, "f=0");
        ASSERT_TRUE(result);
        // Without a login there is no session cookie, so every script that needs a session refuses
        // with 403.
        EXPECT_EQ(result->status, 403) << script;
    }
}

TEST_F(UpdateServerTest, GetServesOnlyTheSessionsListUntilItEnds) {
    Login("DEMO00001", "demo-pass", 'L');
    auto file = Post("get.php", "f=0");
    ASSERT_TRUE(file);
    std::ifstream config(data.Catalog() / "CONFIG" / "DEVICE.INI", std::ios::binary);
    // List entry 0 is CONFIG\DEVICE.INI, and the body is "BF" followed by the whole file.
    EXPECT_EQ(file->body, "BF" + std::string(std::istreambuf_iterator<char>(config), {}));
    EXPECT_EQ(Post("get.php", "f=999")->status, 404);
    EXPECT_EQ(Post("get.php", "f=../x")->status, 400);
    // f=-1 closes the session's list; from then on every index, even one that was valid, gets 404.
    EXPECT_EQ(Post("get.php", "f=-1")->status, 200);
    EXPECT_EQ(Post("get.php", "f=0")->status, 404) << "the list ended with f=-1";
}

TEST_F(UpdateServerTest, ListFollowsTheCatalogFolderAndAFileGoesOutWhole) {
    Login("DEMO00001", "demo-pass", 'L');
    // The answer to update.php holds the file list, taken from the catalog folder at the time of
    // the request.
    const std::string before = Post("update.php", "serial=DEMO00001&pwd=demo-pass&clientversion=310")->body;
    // A changed file (new size and content), a new file, a removed file.
    const std::string big(300 * 1024 + 7, 'z'); // several blocks of the body
    std::ofstream(data.Catalog() / "CONFIG" / "DEVICE.INI", std::ios::binary | std::ios::trunc) << big;
    std::ofstream(data.Catalog() / "NEW.BIN", std::ios::binary) << "new";
    std::filesystem::remove(data.Catalog() / "SYSTEM" / "VERSION.TXT");
    Login("DEMO00001", "demo-pass", 'L');
    const std::string after = Post("update.php", "serial=DEMO00001&pwd=demo-pass&clientversion=310")->body;
    Login("DEMO00001", "demo-pass", 'L');
    // The list entries have a fixed size, so one file added and one removed leave the length
    // unchanged.
    ASSERT_EQ(after.size(), before.size()) << "one file more, one less";
    EXPECT_NE(after.find("NEW.BIN"), std::string::npos);
    EXPECT_EQ(after.find("VERSION.TXT"), std::string::npos);
    // The test takes each entry to be 284 bytes, following a 4-byte prefix, with the file name at
    // the start of the entry; so the name's offset minus 4 must be a multiple of 284.
    const std::size_t entry = after.find("CONFIG\\DEVICE.INI") - 4;
    ASSERT_EQ(entry % 284, 0u);
    const std::string size = after.substr(4 + entry + 248, 4);
    // The size field sits 248 bytes into the entry: 300 * 1024 + 7 = 307207 = 0x0004B007, stored
    // as the bytes 00 04 B0 07.
    EXPECT_EQ(size, std::string({'\0', '\x04', '\xB0', '\x07'})) << "the new size, big-endian";
    auto file = Post("get.php", "f=0");
    ASSERT_TRUE(file);
    // The last login opens a new session whose list has the changed file first, and the whole 300
    // KB file must come back in one answer.
    EXPECT_EQ(file->body, "BF" + big);
}

TEST_F(UpdateServerTest, RegistrationIsStoredAndConfirmedByItsLink) {
    Login("NEW0001", "new-pass", 'U');
    const std::string complete =
        "name=61626300&company=436F00&distributor=4400&zip=00&address1=413100&address2=413200&phone=3100&fax=3200"
        "&email=65407800&lang=en";
    EXPECT_EQ(Post("register.php", "name=61626300&company=00")->body, "Incomplete");
    // "name=61626300&" is 14 characters, so substr(14) keeps every other field; a name without the
    // closing 00 still makes the post incomplete.
    EXPECT_EQ(Post("register.php", "name=6162&" + complete.substr(14))->body, "Incomplete") << "no closing 00";
    EXPECT_EQ(Post("register.php", complete)->body, " Done");
    // A stored but unconfirmed registration gives 'P'; after ConfirmBySerial the same login gives
    // 'L'.
    Login("NEW0001", "new-pass", 'P');
    ASSERT_TRUE(database.ConfirmBySerial("NEW0001"));
    Login("NEW0001", "new-pass", 'L');
}

TEST_F(UpdateServerTest, LogNamesNeverLeaveTheDevicesFolder) {
    Login("DEMO00001", "demo-pass", 'L');
    // The directory arrives URL-encoded; "../../etc" is refused, while "2026/12" becomes a folder
    // under the device's log folder.
    EXPECT_EQ(Post("logsetdir.php", "dir=..%2F..%2Fetc")->status, 400);
    EXPECT_EQ(Post("logsetdir.php", "dir=2026%2F12")->status, 200);
    auto upload = [&](const std::string& name, const std::string& content = "log text") {
        httplib::MultipartFormDataItems items = {{"file", content, name, "text/plain"}, {"name", name, "", ""}};
        return client->Post("/script/logupload.php", headers, items);
    };
    // Upload names that could leave the folder are refused with 400, so nothing is written above
    // Logs or the data root.
    EXPECT_EQ(upload("../../escape.log")->status, 400);
    EXPECT_EQ(upload("..")->status, 400);
    EXPECT_EQ(upload("session.log")->status, 200);
    const fs::path folder = data.Logs() / "DEMO00001" / "2026" / "12";
    auto read = [](const fs::path& path) {
        std::ifstream stored(path);
        return std::string(std::istreambuf_iterator<char>(stored), {});
    };
    EXPECT_EQ(read(folder / "session.log"), "log text");
    EXPECT_FALSE(fs::exists(data.Logs() / "escape.log"));
    EXPECT_FALSE(fs::exists(data.root / "escape.log"));

    // A later session's log of the same name is kept beside the first, never over it.
    Login("DEMO00001", "demo-pass", 'L');
    EXPECT_EQ(Post("logsetdir.php", "dir=2026%2F12")->status, 200);
    // Each new copy of the same name gets the next free number before its extension:
    // session-1.log, then session-2.log, while the first file stays unchanged.
    EXPECT_EQ(upload("session.log", "second")->status, 200);
    EXPECT_EQ(upload("session.log", "third")->status, 200);
    EXPECT_EQ(read(folder / "session.log"), "log text");
    EXPECT_EQ(read(folder / "session-1.log"), "second");
    EXPECT_EQ(read(folder / "session-2.log"), "third");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << "no temporary file left";
}

TEST_F(UpdateServerTest, ManualAnswerNamesThePdf) {
    auto answer = Post("manual.php", "serial=DEMO00001&pwd=demo-pass");
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/files/manuals/manual_en.pdf";
    EXPECT_EQ(answer->body, "PDF AT: " + address);
    auto pdf = client->Get("/files/manuals/manual_en.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->body.rfind("%PDF-1.4", 0), 0u);
    // An encoded "../" in a file path gets 404, so the database beside the files cannot be
    // fetched; a wrong password to manual.php gets 'I' as at login.
    EXPECT_EQ(client->Get("/files/manuals/..%2Fquelmar.db")->status, 404);
    EXPECT_EQ(Post("manual.php", "serial=DEMO00001&pwd=x")->body[0], 'I');
}

} // namespace
