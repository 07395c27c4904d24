/*
 * Tests RunUpdate against a scripted update server. The job logs in on update.php, uploads any
 * logs, and then walks the returned list. For each entry it either skips the file because the card
 * already matches, or fetches it with "f=<position>" on get.php. It always ends with "f=-1", and
 * on success it writes ver.dat and pass.ini. The fixture gives each test a temporary card as
 * working directory, a fake server named in QUELMAR_SERVER_URL and a recording host. Run() builds
 * the job the way the window would and keeps its succeeded flag.
 */
#include "update/UpdateWorker.h"
#include "card/CardStateFiles.h"
#include "core/JobMessages.h"
#include "core/MessageCatalog.h"
#include "core/UpdateJob.h"
#include "net/HttpRequest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedJobHost.h"
#include "tests/support/TempCard.h"
#include "tests/support/UpdateServerScript.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace {

using Response = FakeUpdateServer::Response;

class UpdateWorkerTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1);
        // Config lookups made through XDG_CONFIG_HOME resolve into a per-test temporary folder,
        // not the real user configuration.
        setenv("XDG_CONFIG_HOME", keys.path().toUtf8().constData(), 1);
        // Both spellings are removed so that requests reach the local fake server directly and no
        // proxy intervenes.
        for (const char* name : {"http_proxy", "HTTP_PROXY"})
            unsetenv(name);
        host = std::make_shared<ScriptedJobHost>();
    }

    // Runs one job as the window's thread entry would.
    int Run(bool batch = false) {
        UpdateJob job;
        job.window = host;
        job.serial = serial;
        job.password = password;
        job.notify = true;
        job.batch = batch;
        // A program path in the card root is what lets the job upload logs;
        // NoProgramPathNoLogUpload shows nothing is uploaded without it.
        job.programPath = QString::fromStdString((card.Root() / "quelmar").string());
        const int result = RunUpdate(job);
        succeeded = job.succeeded;
        return result;
    }
    std::vector<std::string> GetBodies() const {
        std::vector<std::string> bodies;
        // Returns the posted "f=" bodies in the order the server received them. The list
        // accumulates across runs within one test.
        for (const auto& request : server.RequestsTo("script/get.php"))
            bodies.push_back(request.body);
        return bodies;
    }
    void ExpectBoxes(const std::vector<std::pair<QString, unsigned>>& expected) const {
        const auto boxes = host->Boxes();
        // The size is asserted first so that the loop never indexes past expected. The first box's
        // text is printed to show what appeared instead.
        ASSERT_EQ(boxes.size(), expected.size()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].text, expected[i].first) << i;
            EXPECT_EQ(boxes[i].type, expected[i].second) << i;
        }
    }

    QTemporaryDir keys;
    FakeUpdateServer server;
    TempCard card;
    std::shared_ptr<ScriptedJobHost> host;
    QString serial = QStringLiteral("AB1234");
    QString password = QStringLiteral("pw");
    bool succeeded = false;
};

// The backslash name must land as DATA/A.BIN on the card.
const std::vector<ServedFile> kTwoFiles = {{"DATA\\A.BIN", std::string(1000, 'a')}, {"B.TXT", "hello"}};

TEST_F(UpdateWorkerTest, FreshCardIsBroughtUpToDateAndRecorded) {
    ServeCatalog(server, kTwoFiles);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(card.Read("DATA/A.BIN"), QByteArray(1000, 'a'));
    EXPECT_EQ(card.Read("B.TXT"), "hello");
    ExpectBoxes({{QStringLiteral("Update complete"), MB_ICONINFORMATION}});
    // Each due file is requested by its list position, and the closing "f=-1" follows.
    EXPECT_EQ(GetBodies(), (std::vector<std::string>{"f=0", "f=1", "f=-1"}));
    for (const auto& request : server.RequestsTo("get.php"))
        EXPECT_EQ(request.cookie, "session=job1") << "the login's cookies go along";

    EXPECT_EQ(host->StatusTexts().back(),
              u"Connecting to server.. \r\nDownloading file: DATA\\A.BIN - 1000 bytes: OK\r\n\r\n"
              u"Downloading file: B.TXT - 5 bytes: OK\r\n\r\n");
    EXPECT_EQ(host->filesDone, 2);
    EXPECT_EQ(host->filesTotal, 2);
    // The controls are recorded as (id, shown) pairs. 1008 and 1009 are shown, and 1045 and 1046
    // are shown and then hidden again after a successful run.
    EXPECT_EQ(host->Controls(),
              (std::vector<std::pair<int, bool>>{
                  {1008, true}, {1009, true}, {1045, true}, {1046, true}, {1045, false}, {1046, false}}));

    // 568 bytes is two 284-byte records, one for each listed file, written with little-endian
    // sizes.
    const QByteArray verDat = card.Read("ver.dat");
    ASSERT_EQ(verDat.size(), 568);
    EXPECT_EQ(verDat.left(284).toStdString(), EncodeEntry(kTwoFiles[0], true));
    QString readSerial, readPassword;
    // A successful update stores the login, and ReadPassIni gives it back unchanged.
    ASSERT_TRUE(ReadPassIni(readSerial, readPassword));
    EXPECT_EQ(readSerial, serial);
    EXPECT_EQ(readPassword, password);
}

TEST_F(UpdateWorkerTest, LoginFormIsPercentEncodedAndCarriesTheFlags) {
    serial = QStringLiteral("AB&1");
    // Each reserved character must be encoded: & as %26, = as %3D, + as %2B and % as %25.
    password = QStringLiteral("p=w+%");
    // An answer starting with "I" ends the job with the wrong-login box, as the "IX" case below
    // also shows.
    server.Respond("update.php", Response{200, "Ino", {}});
    Run(true);
    const auto login = server.RequestsTo("script/update.php");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].body, "serial=AB%261&pwd=p%3Dw%2B%25&notify=1&batch=1&clientversion=310");
    EXPECT_EQ(login[0].contentType, "application/x-www-form-urlencoded");
    ExpectBoxes({{QStringLiteral("Incorrect serial number or password"), MB_OK}});
    EXPECT_FALSE(succeeded);
}

TEST_F(UpdateWorkerTest, UpToDateCardDownloadsAndWritesNothing) {
    card.Write("DATA/A.BIN", QByteArray(1000, 'a'));
    card.Write("B.TXT", "hello");
    ServeCatalog(server, kTwoFiles);
    Run();
    // When every listed file already matches, only the closing request goes out, and neither
    // record is written.
    EXPECT_EQ(GetBodies(), std::vector<std::string>{"f=-1"});
    ExpectBoxes(
        {{QStringLiteral("Your software is up to date. No update is required at this time"), MB_ICONINFORMATION}});
    EXPECT_FALSE(card.Exists("ver.dat"));
    EXPECT_FALSE(card.Exists("pass.ini"));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(host->StatusTexts().back(), u"Connecting to server.. \r\n");
}

TEST_F(UpdateWorkerTest, PositionsCountSkippedEntries) {
    // A and B match and are skipped, so C is still requested by its list index, 2, not by a count
    // of downloads.
    const std::vector<ServedFile> files = {{"A", "1"}, {"B", "2"}, {"C", "3"}};
    card.Write("A", "1");
    card.Write("B", "2");
    ServeCatalog(server, files);
    Run();
    EXPECT_EQ(GetBodies(), (std::vector<std::string>{"f=2", "f=-1"}));
    EXPECT_EQ(card.Read("C"), "3");
}

// The first entry, at position 0, replaces "old" with "new". The second, at position 51 after the
// 50 fillers, must find the new content and not be fetched.
TEST_F(UpdateWorkerTest, AFileListedTwiceIsCheckedAgainAfterItsDownload) {
    card.Write("DATA/A.BIN", "old");
    std::vector<ServedFile> files = {{"DATA\\A.BIN", "new"}};
    for (int i = 0; i < 50; ++i)
        files.emplace_back("F" + std::to_string(i), "f"); // keeps the look-ahead busy
    files.emplace_back("DATA\\A.BIN", "new");
    ServeCatalog(server, files);
    Run();
    const std::vector<std::string> bodies = GetBodies();
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "f=51"), 0) << "the second entry sees the file just written";
    EXPECT_EQ(bodies.front(), "f=0");
    EXPECT_TRUE(succeeded);
}

TEST_F(UpdateWorkerTest, LoginAnswersThatEndTheJob) {
    struct Case {
        std::string answer;
        QString box;
        unsigned type;
    };
    const QString invalid = QStringLiteral("Invalid Response from server");
    // ListAnswer with one entry is 4 + 284 = 288 bytes. Adding "x" makes 289 and cutting to 287
    // leaves one byte short, and the table expects both to give the "(#2)" text.
    const std::vector<Case> cases = {
        {"L", invalid, MB_OK},
        {"", invalid, MB_OK},
        {"Client Update: ftp://x/quelmar", invalid, MB_OK},
        {"Client Update: http:/", invalid, MB_OK},
        {"X something", invalid, MB_ICONWARNING},
        {"IX", QStringLiteral("Incorrect serial number or password"), MB_OK},
        {"L" + std::string(28, '\0'), invalid, MB_ICONWARNING},
        {std::string("L\0\0\0", 4), invalid, MB_ICONWARNING},
        {std::string("L\0\0\0", 4) + std::string(26, '\0'), QStringLiteral("Invalid Response from server (#2)"),
         MB_ICONWARNING},
        {ListAnswer({{"A", "1"}}) + "x", QStringLiteral("Invalid Response from server (#2)"), MB_ICONWARNING},
        {ListAnswer({{"A", "1"}}).substr(0, 287), QStringLiteral("Invalid Response from server (#2)"), MB_ICONWARNING},
    };
    for (const Case& c : cases) {
        host = std::make_shared<ScriptedJobHost>();
        server.Respond("update.php", Response{200, c.answer, {}});
        Run();
        ExpectBoxes({{c.box, c.type}});
        EXPECT_FALSE(succeeded);
    }
    // No get.php request in any case: a refused list never starts the file loop.
    EXPECT_TRUE(GetBodies().empty()) << "no file request after a refused list";
}

TEST_F(UpdateWorkerTest, EmptyLoginDataOrNoServerEndAtOnce) {
    password.clear();
    Run();
    ExpectBoxes({{QStringLiteral("Need User ID and Password"), MB_OK}});
    EXPECT_TRUE(server.Requests().empty());

    password = QStringLiteral("pw");
    host = std::make_shared<ScriptedJobHost>();
    // Nothing is expected to be listening on loopback port 1, so the login cannot connect.
    setenv("QUELMAR_SERVER_URL", "http://127.0.0.1:1/", 1);
    Run();
    ExpectBoxes({{QStringLiteral("Cannot connect to server"), MB_OK}});
}

// Temporary files anywhere on the card.
std::vector<std::string> TemporaryFiles(const std::filesystem::path& root) {
    std::vector<std::string> found;
    // Searches the whole card, subfolders included, for names starting with the temporary-file
    // prefix.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().starts_with(".qlmtmp-"))
            found.push_back(entry.path().string());
    }
    return found;
}

TEST_F(UpdateWorkerTest, MisbehavingServerNeverLeavesABrokenFile) {
    // A short stall timeout lets the stall cases finish quickly.
    setenv("QUELMAR_STALL_TIMEOUT", "1", 1);
    using Delivery = FakeUpdateServer::Delivery;
    // The correct answer for entry 0: the "BF" marker followed by the 1000 bytes of DATA\A.BIN.
    const std::string whole = "BF" + std::string(1000, 'a');
    const QString cut = QStringLiteral("Download cannot be completed (1)");
    const QString incomplete =
        QStringLiteral("Response from server is incomplete. Please check your internet settings");
    struct Case {
        const char* name;
        Response answer;
        QString box;
    };
    // Each way of breaking the first download maps to one box. "One byte long" is 1001 bytes.
    // "Wrong digest" has the right size and the wrong bytes, so only the MD5 check catches it.
    const std::vector<Case> cases = {
        {"cut with a length", {200, whole, {}, Delivery::CutWithLength}, cut},
        {"cut without a length", {200, whole, {}, Delivery::CutWithoutLength}, incomplete},
        {"marker alone", {200, "BF", {}}, QStringLiteral("Download cannot be completed (2)")},
        {"error page", {404, "<html>not found</html>", {}}, QStringLiteral("Download cannot be completed (3)")},
        {"error page longer than the file",
         {500, std::string(5000, '<'), {}},
         QStringLiteral("Download cannot be completed (3)")},
        {"one byte short", {200, whole.substr(0, whole.size() - 1), {}}, incomplete},
        {"one byte long", {200, whole + "a", {}}, incomplete},
        {"wrong digest", {200, "BF" + std::string(1000, 'b'), {}}, incomplete},
        {"endless", {200, whole, {}, Delivery::Endless}, incomplete},
        {"stall before the answer", {200, whole, {}, Delivery::StallBeforeAnswer}, cut},
        {"stall in the middle of the file", {200, whole, {}, Delivery::StallMidBody}, cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host = std::make_shared<ScriptedJobHost>();
        // The old content is rewritten before each case, so every case checks that its own failure
        // leaves the file whole.
        card.Write("DATA/A.BIN", "old content");
        ServeCatalog(server, kTwoFiles);
        // get.php answers are queued in order: the broken answer for "f=0", then an empty 200 for
        // the closing "f=-1".
        server.Respond("get.php", std::vector<Response>{c.answer, Response{200, "", {}}});
        Run(true);
        ExpectBoxes({{c.box, MB_OK}, {QStringLiteral("Update failed"), MB_ICONWARNING}});
        EXPECT_EQ(card.Read("DATA/A.BIN"), "old content") << c.name << ": the old file stays whole";
        EXPECT_EQ(TemporaryFiles(card.Root()), std::vector<std::string>{}) << c.name;
        // B.TXT, the next entry, is never written because the loop stops at the first failed file.
        EXPECT_FALSE(card.Exists("B.TXT")) << c.name << ": the loop stopped";
        EXPECT_EQ(GetBodies().back(), "f=-1") << c.name << ": the closing request goes out after a stopped loop";
        EXPECT_FALSE(card.Exists("ver.dat")) << c.name;
        EXPECT_FALSE(card.Exists("pass.ini")) << c.name;
        EXPECT_FALSE(succeeded) << c.name;
        EXPECT_TRUE(host->Controls().back().second) << "1045 and 1046 stay shown after a failure";
    }
    unsetenv("QUELMAR_STALL_TIMEOUT");
}

TEST_F(UpdateWorkerTest, SilentServerEndsTheJobByItself) {
    setenv("QUELMAR_STALL_TIMEOUT", "1", 1);
    using Delivery = FakeUpdateServer::Delivery;
    const QString cannotConnect = QStringLiteral("Cannot connect to server");
    // A stall during the login answer, before it or partway through it, ends the job with the
    // connect box.
    for (Delivery delivery : {Delivery::StallBeforeAnswer, Delivery::StallMidBody}) {
        host = std::make_shared<ScriptedJobHost>();
        server.Respond("update.php", Response{200, ListAnswer(kTwoFiles), {}, delivery});
        Run(true);
        ExpectBoxes({{cannotConnect, MB_OK}});
    }
    // A second server, SilentServer, is expected to end the job with the same box.
    SilentServer silent;
    host = std::make_shared<ScriptedJobHost>();
    setenv("QUELMAR_SERVER_URL", silent.BaseUrl().c_str(), 1);
    Run(true);
    ExpectBoxes({{cannotConnect, MB_OK}});

    // A stalled log upload keeps the log and lets the update go on.
    setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1);
    host = std::make_shared<ScriptedJobHost>();
    card.Write("logs/a.txt", "log");
    ServeCatalog(server, kTwoFiles);
    // The log folder stays in place because the upload never completed, yet the files are still
    // updated.
    server.Respond("logupload.php", Response{200, "", {}, Delivery::StallBeforeAnswer});
    Run(true);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(card.Read("logs/a.txt"), "log");
    unsetenv("QUELMAR_STALL_TIMEOUT");
}

TEST_F(UpdateWorkerTest, CreationFailuresNameTheEntry) {
    const std::vector<ServedFile> files = {{"A", "1"}, {"B", "2"}, {"DIR\\SUB\\C", "3"}};
    // A file named DIR blocks the folder that DIR\SUB\C needs. In the second half a folder takes
    // the file's own name, and the box carries a different code.
    card.Write("DIR", "a file where a folder belongs");
    ServeCatalog(server, files);
    Run();
    ExpectBoxes(
        {{QStringLiteral("Cannot create file (1003)"), MB_OK}, {QStringLiteral("Update failed"), MB_ICONWARNING}});

    host = std::make_shared<ScriptedJobHost>();
    // Relative paths work here because the card root is the working directory.
    std::filesystem::remove("DIR");
    std::filesystem::create_directories("DIR/SUB/C"); // a folder holds the file's name
    Run();
    ExpectBoxes({{QStringLiteral("Cannot create file (3)"), MB_OK}, {QStringLiteral("Update failed"), MB_ICONWARNING}});
}

TEST_F(UpdateWorkerTest, NamesOutsideTheCardAreRefused) {
    card.Write("outside/target", "keep");
    // "link" points into "outside", so "link\target" would reach a real file through the link.
    std::filesystem::create_directory_symlink(card.Root() / "outside", card.Root() / "link");
    // Parent escapes, either kind of absolute path, a drive prefix, ".." anywhere (even DIR\..\x,
    // which stays on the card), a path through the link and a 248-byte name must all be refused.
    // OK.BIN first shows the refusal comes mid-loop.
    for (const std::string& name :
         {std::string("..\\evil"), std::string("\\abs"), std::string("C:\\x"), std::string("/abs"),
          std::string("a/../../b"), std::string("DIR\\..\\x"), std::string("link\\target"), std::string(248, 'n')}) {
        host = std::make_shared<ScriptedJobHost>();
        ServeCatalog(server, {{"OK.BIN", "ok"}, {name, "evil"}});
        Run();
        ExpectBoxes(
            {{QStringLiteral("Cannot create file (2)"), MB_OK}, {QStringLiteral("Update failed"), MB_ICONWARNING}});
    }
    EXPECT_EQ(card.Read("outside/target"), "keep");
    // Nothing named evil may appear beside the card.
    EXPECT_FALSE(std::filesystem::exists(card.Root().parent_path() / "evil"));
}

TEST_F(UpdateWorkerTest, StyleSheetIsInstalledWhenDueEvenAfterAFailedDownload) {
    card.Write("Reports/table.css", "current");
    card.Write("Reports/Old/table.css", "stale");
    ServeCatalog(server, {{"Reports\\Sub\\table.css", "new"}});
    // The only file download gets an HTML answer and fails, yet the current style sheet is still
    // copied to both places.
    server.Respond("get.php", Response{200, "<html>", {}});
    Run();
    EXPECT_EQ(card.Read("Reports/Old/table.css"), "current");
    EXPECT_EQ(card.Read("AppData/Farrow/Reports/table.css"), "current");
}

TEST_F(UpdateWorkerTest, RevisionEntriesNeedVerDatAndMatchByBareName) {
    // byRevision 1 makes the entry compare by revision. Without ver.dat it is downloaded even
    // though the card holds the same bytes.
    const ServedFile file{"DATA\\CONF.INI", "local edits", 1, "rev-7"};
    card.Write("DATA/CONF.INI", "local edits");
    ServeCatalog(server, {file});
    Run();
    EXPECT_EQ(GetBodies(), (std::vector<std::string>{"f=0", "f=-1"})) << "no ver.dat: always downloaded";

    // A record under the bare name with the same revision and the digest of what the card holds.
    host = std::make_shared<ScriptedJobHost>();
    ServedFile recorded = file;
    recorded.name = "CONF.INI";
    // The record is under the bare name CONF.INI, with rev-7 and the digest of what the card
    // holds. The listing's digest of 0x01 bytes matches nothing, so skipping the file shows that
    // revision entries are judged by the record, not by the listed digest.
    card.Write("ver.dat", QByteArray::fromStdString(EncodeEntry(recorded, true, Md5("local edits"))));
    ServeCatalog(server, {ServedFile{"DATA\\CONF.INI", "local edits", 1, "rev-7", std::string(16, '\x01')}});
    // The server keeps the earlier run's requests, so the new ones are counted from here.
    const size_t before = GetBodies().size();
    Run();
    EXPECT_EQ(GetBodies().size(), before + 1) << "only f=-1";

    host = std::make_shared<ScriptedJobHost>();
    // ver.dat still records rev-7, and the listing now says rev-8, so the file is fetched at
    // position 0.
    ServeCatalog(server, {ServedFile{"DATA\\CONF.INI", "local edits", 1, "rev-8"}});
    Run();
    EXPECT_EQ(GetBodies().back(), "f=-1");
    EXPECT_EQ(GetBodies()[GetBodies().size() - 2], "f=0") << "a new revision is downloaded";
}

TEST_F(UpdateWorkerTest, VerDatRecordsTheDigestOfWhatWasWritten) {
    // Compared by revision, so the listed digest is not the content's: the record holds the content's.
    ServedFile file{"A.BIN", "actual bytes", 1, "r1"};
    // The listed digest of 0x07 bytes is not the content's. Because the entry compares by
    // revision, the download is accepted, and the record must hold the real MD5.
    file.listedDigest = std::string(16, '\x07');
    ServedFile other{"B.BIN", "same"};
    // B.BIN already matches and is not downloaded, yet it still gets the second record, so ver.dat
    // covers every listed entry.
    card.Write("B.BIN", "same");
    ServeCatalog(server, {file, other});
    Run();
    const QByteArray verDat = card.Read("ver.dat");
    ASSERT_EQ(verDat.size(), 568);
    EXPECT_EQ(verDat.mid(268, 16).toStdString(), Md5("actual bytes"));
    EXPECT_EQ(verDat.mid(284 + 268, 16).toStdString(), Md5("same"));
}

TEST_F(UpdateWorkerTest, OnlyTheSelfUpdateReplacesTheTool) {
    card.Write("quelmar", "the running tool");
    // Exact, upper-case, mixed-case new_, old_ and ".\" forms of the tool's name in the root are
    // all refused.
    for (const char* name : {"quelmar", "QUELMAR", "New_Quelmar", "old_quelmar", ".\\quelmar"}) {
        SCOPED_TRACE(name);
        host = std::make_shared<ScriptedJobHost>();
        ServeCatalog(server, {{"OK.BIN", "ok"}, {name, "server bytes"}});
        Run(true);
        ExpectBoxes(
            {{QStringLiteral("Cannot create file (2)"), MB_OK}, {QStringLiteral("Update failed"), MB_ICONWARNING}});
    }
    EXPECT_EQ(card.Read("quelmar"), "the running tool");
    EXPECT_FALSE(card.Exists("new_quelmar"));
    host = std::make_shared<ScriptedJobHost>();
    // The same name inside a subfolder is an ordinary device file and is written.
    ServeCatalog(server, {{"sub\\quelmar", "a device file of that name"}});
    Run(true);
    EXPECT_TRUE(succeeded) << "the name is the tool's only in the card's root";
}

TEST_F(UpdateWorkerTest, NoLinkAndNoSpecialFileOnTheCardIsReadOrWritten) {
    card.Write("outside/A.BIN", "same");
    card.Write("outside/ver.dat", "not ours");
    // A.BIN on the card is a link to a file outside with the listed content. It must be refused,
    // not followed and not counted as matching.
    std::filesystem::create_symlink(card.Root() / "outside" / "A.BIN", card.Root() / "A.BIN");
    // Relative to the working directory, so the FIFO sits in the card root.
    ASSERT_EQ(::mkfifo("FIFO.BIN", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", card.Root() / "ZERO.BIN");
    struct Case {
        ServedFile file;
        QString box;
    };
    const std::vector<Case> cases = {
        {{"A.BIN", "same"}, QStringLiteral("Cannot create file (1)")},
        {{"FIFO.BIN", ""}, QStringLiteral("Download cannot be completed (2)")},
        {{"ZERO.BIN", ""}, QStringLiteral("Download cannot be completed (2)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.name);
        host = std::make_shared<ScriptedJobHost>();
        ServeCatalog(server, {c.file});
        Run(true); // a check that read a FIFO or /dev/zero would never come back
        ExpectBoxes({{c.box, MB_OK}, {QStringLiteral("Update failed"), MB_ICONWARNING}});
        // The second-to-last body is "f=0", so the link, FIFO or device file counted as due
        // instead of being read for comparison.
        EXPECT_EQ(GetBodies().at(GetBodies().size() - 2), "f=0") << c.file.name << " counts as due";
    }
    EXPECT_EQ(card.Read("outside/A.BIN"), "same");
    // The link itself stays a link, and its target is unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(card.Root() / "A.BIN"));
}

TEST_F(UpdateWorkerTest, LongNamesAreWrittenAndInterruptedWritesCleared) {
    const std::string longName(247, 'n'); // the longest name the list allows
    // Leftovers named with the prefix plus eight hex digits are removed from any folder.
    // ".qlmtmp-mine" does not fit that pattern and must survive.
    card.Write(".qlmtmp-0123abcd", "left by a killed job");
    card.Write("DATA/.qlmtmp-89abcdef", "left by a killed job");
    card.Write("DATA/.qlmtmp-mine", "not our pattern");
    // "DATA\" plus 242 characters makes another 247-byte entry, so a long name inside a folder is
    // written too.
    ServeCatalog(server, {{"DATA\\" + longName.substr(5), "x"}, {longName, "y"}});
    Run(true);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(card.Read(longName), "y");
    EXPECT_EQ(TemporaryFiles(card.Root()), std::vector<std::string>{(card.Root() / "DATA" / ".qlmtmp-mine").string()});
}

TEST_F(UpdateWorkerTest, RecordsThatCannotBeWrittenFailTheJob) {
    // The record cannot be written, so the job fails even though every file was written.
    std::filesystem::create_directory("pass.ini"); // a folder holds the name
    ServeCatalog(server, kTwoFiles);
    Run(true);
    ExpectBoxes({{QStringLiteral("Update failed"), MB_ICONWARNING}});
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(card.Read("B.TXT"), "hello");
}

TEST_F(UpdateWorkerTest, NoProgramPathNoLogUpload) {
    card.Write("logs/a.txt", "log");
    ServeCatalog(server, {{"A", "1"}});
    // Unlike Run(), this job has no programPath.
    UpdateJob job;
    job.window = host;
    job.serial = serial;
    job.password = password;
    RunUpdate(job);
    EXPECT_TRUE(job.succeeded);
    EXPECT_TRUE(server.RequestsTo("logupload.php").empty());
    EXPECT_EQ(card.Read("logs/a.txt"), "log");
}

TEST_F(UpdateWorkerTest, BatchRunShowsOnlyFailures) {
    ServeCatalog(server, kTwoFiles);
    // A successful batch run shows no box; the second run has nothing to do and shows none either.
    Run(true);
    EXPECT_TRUE(host->Boxes().empty());
    EXPECT_TRUE(succeeded);
    host = std::make_shared<ScriptedJobHost>();
    Run(true);
    EXPECT_TRUE(host->Boxes().empty()) << "nothing to do: no box either";
    EXPECT_TRUE(succeeded);
}

TEST_F(UpdateWorkerTest, LogsGoOutAfterTheListAndBeforeTheFiles) {
    // A log in a nested folder is uploaded, and the logs folder is gone after the upload.
    card.Write("logs/2013/a.txt", "log");
    ServeCatalog(server, {{"A", "1"}});
    Run();
    std::vector<std::string> order;
    for (const auto& request : server.Requests())
        order.push_back(request.target.substr(request.target.rfind('/') + 1));
    EXPECT_EQ(order, (std::vector<std::string>{"update.php", "logsetdir.php", "logupload.php", "get.php", "get.php"}));
    EXPECT_EQ(server.RequestsTo("logupload.php").at(0).cookie, "session=job1");
    EXPECT_FALSE(card.Exists("logs"));
}

TEST_F(UpdateWorkerTest, RegistrationOutcomes) {
    struct Case {
        std::string answer;
        std::deque<int> yesNo;
        int agreement;
        int dialog;
        int result;
        std::vector<std::pair<QString, unsigned>> boxes;
    };
    const QString question = MessageString(43);
    // Traced: cancelling the agreement, cancelling the dialog, a result of -2, and a result of 0
    // each give their own single box. "P?" first asks the yes/no question, and only a yes goes on
    // to the registration.
    const std::vector<Case> cases = {
        {"U?", {}, IDCANCEL, IDOK, 0, {{QStringLiteral("Could not complete user registration"), MB_ICONWARNING}}},
        {"U?", {}, IDOK, IDCANCEL, 0, {{MessageString(47), MB_ICONERROR}}},
        {"U?", {}, IDOK, IDOK, -2, {{MessageString(44), MB_ICONWARNING}}},
        {"U?", {}, IDOK, IDOK, 0, {{MessageString(46), MB_ICONINFORMATION}}},
        {"P?", {IDNO}, IDOK, IDOK, 0, {{question, MB_YESNO | MB_ICONQUESTION}}},
        {"P?",
         {IDYES},
         IDOK,
         IDOK,
         0,
         {{question, MB_YESNO | MB_ICONQUESTION}, {MessageString(46), MB_ICONINFORMATION}}},
    };
    for (const Case& c : cases) {
        host = std::make_shared<ScriptedJobHost>();
        host->boxAnswers = c.yesNo;
        host->agreementAnswer = c.agreement;
        bool sameObject = false;
        // Captures by reference, so sameObject and c are read while this case runs. The first byte
        // of m_pResponse must be the login answer's, which shows that the form was given the
        // login's own request object.
        host->registration = [&](CHttpRequest& request, int& result) {
            sameObject = request.m_pResponse != nullptr && request.m_pResponse[0] == c.answer[0];
            result = c.result;
            return c.dialog;
        };
        server.Respond("update.php", Response{200, c.answer, {}});
        Run();
        ExpectBoxes(c.boxes);
        if (c.boxes.back().first == MessageString(46)) {
            EXPECT_TRUE(sameObject) << "the form posts on the login's request object";
        }
    }
    // No case requests a file, because registration answers never start the file loop.
    EXPECT_TRUE(GetBodies().empty());
}

} // namespace
