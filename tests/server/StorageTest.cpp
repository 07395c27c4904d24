/*
 * Runs one table of storage cases against SQLite and PostgreSQL through CDatabase. For each case
 * the fixture makes a fresh storage: a file in a temporary folder for SQLite, or a new database on
 * a PostgreSQL server that is started once for the whole process. Two CDatabase objects open the
 * same storage, so opening a second time must accept a schema that already exists, and a session
 * created through one object must be visible through the other. When PostgreSQL cannot start, the
 * test is skipped with the server's reason.
 */
#include "server/Database.h"
#include "tests/support/PostgresServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One table of cases, each run against both storages. Two database objects on one storage stand for
// two server processes.
struct Case {
    const char* name;
    std::function<void(CDatabase& one, CDatabase& other)> run;
};

// Each case gets both objects; the single-object cases ignore the second.
const std::vector<Case> kCases = {
    {"logins follow the device's state",
     [](CDatabase& db, CDatabase&) {
         std::string error;
         ASSERT_TRUE(db.AddDevice("S1", "pw", &error)) << error;
         EXPECT_EQ(db.CheckLogin("S1", "pw"), CDatabase::Login::NotRegistered);
         EXPECT_EQ(db.CheckLogin("S1", "wrong"), CDatabase::Login::WrongPassword);
         EXPECT_EQ(db.CheckLogin("NOBODY", "pw"), CDatabase::Login::Unknown);
         const auto token = db.StoreRegistration("S1", {"Name", "Co", "Dist", "1", "A1", "A2", "P", "F", "e@x", "en"});
         ASSERT_TRUE(token);
         // Storing a registration moves a device from NotRegistered to Unconfirmed; only the token
         // that StoreRegistration returned moves it on to Ready.
         EXPECT_EQ(db.CheckLogin("S1", "pw"), CDatabase::Login::Unconfirmed);
         EXPECT_FALSE(db.ConfirmByToken("not-the-token"));
         EXPECT_TRUE(db.ConfirmByToken(*token));
         EXPECT_EQ(db.CheckLogin("S1", "pw"), CDatabase::Login::Ready);
         EXPECT_FALSE(db.ConfirmBySerial("NOBODY"));
         // Adding a serial that already exists succeeds and replaces its password but keeps its
         // state: the device stays Ready.
         ASSERT_TRUE(db.AddDevice("S1", "new", &error)) << error;
         EXPECT_EQ(db.CheckLogin("S1", "new"), CDatabase::Login::Ready) << "a new password replaces the old";
     }},
    {"values are data, never SQL",
     [](CDatabase& db, CDatabase&) {
         // Quotes and an SQL comment in the serial and password must be stored and matched as
         // plain text.
         const std::string serial = "X'); DROP TABLE devices; --";
         std::string error;
         ASSERT_TRUE(db.AddDevice(serial, "p'w", &error)) << error;
         EXPECT_EQ(db.CheckLogin(serial, "p'w"), CDatabase::Login::NotRegistered);
         // "S?1" must not match anything stored, even though '?' looks like a placeholder.
         EXPECT_EQ(db.CheckLogin("S?1", "p'w"), CDatabase::Login::Unknown);
     }},
    {"a session made by one process is the other's",
     [](CDatabase& one, CDatabase& other) {
         const std::string token = one.CreateSession("S1", {"A.BIN", "DATA\\B.BIN"});
         // Passing true asks for the file list as well; the later lookups pass false and get an
         // empty list.
         auto session = other.FindSession(token, true);
         ASSERT_TRUE(session);
         EXPECT_EQ(session->serial, "S1");
         EXPECT_EQ(session->list, (std::vector<std::string>{"A.BIN", "DATA\\B.BIN"}));
         EXPECT_FALSE(session->listEnded);
         other.SetSessionLogDirectory(token, "2026/12");
         session = one.FindSession(token, false);
         ASSERT_TRUE(session);
         // The log directory and the list-ended flag are written through one object and read
         // through the other, as two processes would.
         EXPECT_TRUE(session->list.empty()) << "the list only when asked for";
         EXPECT_EQ(session->logDirectory, "2026/12");
         other.EndSessionList(token);
         session = one.FindSession(token, false);
         ASSERT_TRUE(session);
         EXPECT_TRUE(session->listEnded);
         EXPECT_FALSE(one.FindSession("no-such-token", true));
     }},
};

class StorageTest : public testing::TestWithParam<const char*> {
protected:
    // A fresh storage of the kind under test; empty when PostgreSQL cannot start here.
    std::string NewStorage(int number) {
        // The case number goes into the file or database name, so every case starts on an empty
        // storage.
        if (std::string(GetParam()) == "sqlite")
            return folder.filePath(QStringLiteral("state%1.db").arg(number)).toStdString();
        // Static, so PostgreSQL starts at most once in the process and all cases and instances
        // share it.
        static PostgresServer server;
        if (!server.Started())
            reason = server.Reason();
        return server.NewDatabase("case" + std::to_string(number));
    }

    QTemporaryDir folder;
    std::string reason;
};

TEST_P(StorageTest, EveryCaseHoldsOnThisStorage) {
    int number = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string url = NewStorage(++number);
        // An empty URL means no PostgreSQL here; the skip carries the reason that NewStorage
        // recorded.
        if (url.empty())
            GTEST_SKIP() << reason;
        CDatabase one, other;
        std::string error;
        ASSERT_TRUE(one.Open(url, &error)) << error;
        ASSERT_TRUE(other.Open(url, &error)) << error << " (the schema twice: a second process's start)";
        c.run(one, other);
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, StorageTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
