/*
 * Runs the real quelmar client against real quelmar-server processes over HTTP, HTTPS, nginx and
 * PostgreSQL. Each test gets a temporary root holding a data folder seeded by the server's "demo"
 * command and a card folder with a copy of the client and a pass.ini. SetUp starts the server on a
 * port the system chooses and reads the base URL from its log. Tool runs the client in the card
 * folder with an environment pointing it at that URL. Results are checked by comparing the card
 * with the catalog and ver.dat, and by counting requests in the server log. TearDown requires the
 * server to stop cleanly.
 */
#include "tests/support/NginxFront.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <openssl/evp.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

QByteArray ReadFile(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    // A file that cannot be opened reads as empty, so a missing file compares as empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const fs::path& path, const QByteArray& content) {
    // Parent folders are created first so that tests can write deep paths in one call.
    fs::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray Md5(const QByteArray& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The MD5 digest is 16 bytes, the form ver.dat stores it in.
    EVP_Digest(content.constData(), static_cast<size_t>(content.size()), digest, &length, EVP_md5(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

// Every regular file below a folder, by its path relative to it.
std::map<std::string, QByteArray> Files(const fs::path& folder) {
    std::map<std::string, QByteArray> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = ReadFile(entry.path());
    }
    return files;
}

struct ToolRun {
    // Stays -1 when the tool did not finish within a minute and was killed.
    int exitCode = -1;
    QString errors;
};

class EndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        // "demo" seeds the data folder and must succeed before the server can serve it.
        ASSERT_EQ(QProcess::execute(QStringLiteral(QUELMAR_SERVER_BIN), {QStringLiteral("demo"), Path(data)}), 0);
        // Merged channels put every log line into serverLog, whichever stream it was written to.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral(QUELMAR_SERVER_BIN),
                     {QStringLiteral("serve"), Path(data), QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(WaitForServerLog(QStringLiteral("listening on")));
        baseUrl = QRegularExpression(QStringLiteral("listening on (http://\\S+/)")).match(serverLog).captured(1);
        ASSERT_FALSE(baseUrl.isEmpty());
        fs::create_directories(card);
        fs::copy_file(QUELMAR_BIN, card / "quelmar");
        // The lines end in CR CR LF. The first test checks that the tool rewrites the file,
        // keeping the serial line and adding pass_protected.
        WriteFile(card / "pass.ini", "serial=DEMO00001\r\r\npass=demo-pass\r\r\n");
    }

    void TearDown() override {
        server.terminate(); // SIGTERM: a clean stop
        ASSERT_TRUE(server.waitForFinished(10000));
        serverLog += QString::fromUtf8(server.readAll());
        EXPECT_TRUE(serverLog.contains(u"quelmar-server stopped")) << serverLog.toStdString();
        EXPECT_EQ(server.exitCode(), 0);
    }

    static QString Path(const fs::path& path) { return QString::fromStdString(path.string()); }

    ToolRun Tool(const QString& program = QStringLiteral("./quelmar"),
                 const QStringList& arguments = {QStringLiteral("-b")}) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the Qt program run without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QUELMAR_SERVER_URL"), baseUrl);
        // Keeps the tool's settings inside the temporary root rather than the user's home.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(root / "config"));
        // Stays empty unless SignedNextClient has generated a key.
        environment.insert(QStringLiteral("QUELMAR_TRUSTED_KEYS"), trustedKey);
        // Set only by the TLS test, after its first run has been refused.
        if (!caFile.isEmpty())
            environment.insert(QStringLiteral("QUELMAR_CA_FILE"), caFile);
        tool.setProcessEnvironment(environment);
        tool.setWorkingDirectory(Path(card));
        // Files, not pipes: a successor started by the tool inherits them and may outlive it.
        tool.setStandardOutputFile(Path(root / "tool.out"));
        tool.setStandardErrorFile(Path(root / "tool.err"));
        tool.start(program, arguments);
        ToolRun run;
        // On timeout the tool is killed and reaped, and the run keeps exit code -1 with no error
        // text.
        if (!tool.waitForFinished(60000)) {
            tool.kill();
            tool.waitForFinished();
            return run;
        }
        run.exitCode = tool.exitCode();
        // The error text is read from the file only after the tool has exited.
        run.errors = QString::fromUtf8(ReadFile(root / "tool.err"));
        return run;
    }

    // from skips earlier log text, so a line is found only if it appears after a given point.
    bool WaitForServerLog(const QString& text, qsizetype from = 0) {
        QDeadlineTimer deadline(30000);
        while (serverLog.indexOf(text, from) < 0) {
            // Each wait is bounded by the time left. The result is false once the deadline passes
            // or the server produces no more output.
            if (deadline.hasExpired() || !server.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return false;
            serverLog += QString::fromUtf8(server.readAll());
        }
        return true;
    }

    // What the server logged until now (it logs a request before answering it).
    void DrainServerLog() {
        // Keeps reading until 100 ms pass with no new output.
        while (server.waitForReadyRead(100))
            serverLog += QString::fromUtf8(server.readAll());
    }

    qsizetype Downloads() {
        DrainServerLog();
        // Counts logged download requests. "f=-1" is not counted, because the pattern needs a
        // digit straight after "f=".
        return serverLog.count(QRegularExpression(QStringLiteral("get\\.php serial=\\S+ f=\\d")));
    }

    void ExpectCardMatchesCatalog() { ExpectCardMatchesCatalog(data); }
    // Takes the data folder as a parameter, since the PostgreSQL test serves a different one.
    void ExpectCardMatchesCatalog(const fs::path& data) {
        const auto catalog = Files(data / "catalog");
        for (const auto& [name, content] : catalog)
            EXPECT_EQ(ReadFile(card / name), content) << name;
        const QByteArray verDat = ReadFile(card / "ver.dat");
        // ver.dat is a sequence of 284-byte records, one per catalog file, in the map's sorted
        // name order.
        ASSERT_EQ(verDat.size(), static_cast<qsizetype>(284 * catalog.size()));
        size_t i = 0;
        for (const auto& [name, content] : catalog) {
            const QByteArray record = verDat.mid(static_cast<qsizetype>(284 * i++), 284);
            QString listed = QString::fromStdString(name);
            listed.replace(u'/', u'\\');
            // The first 248 bytes hold the backslash-separated name; fromUtf8 on constData stops
            // at the first NUL byte.
            EXPECT_EQ(QString::fromUtf8(record.left(248).constData()), listed);
            const auto size = static_cast<quint32>(content.size());
            // Bytes 248 to 251 hold the size in host byte order and bytes 268 to 283 the MD5;
            // bytes 252 to 267 are not checked.
            EXPECT_EQ(record.mid(248, 4), QByteArray::fromRawData(reinterpret_cast<const char*>(&size), 4));
            EXPECT_EQ(record.mid(268, 16), Md5(content)) << name;
        }
    }

    // Generates a publisher key, makes the tool trust it through trustedKey, then copies the next
    // client and signs it for version 311.
    QString SignedNextClient() {
        const fs::path key = root / "publisher.key";
        QProcess keygen;
        keygen.start(QStringLiteral(QUELMAR_SIGN_BIN), {QStringLiteral("keygen"), Path(key)});
        EXPECT_TRUE(keygen.waitForFinished());
        // keygen prints the key to trust on standard output.
        trustedKey = QString::fromUtf8(keygen.readAllStandardOutput()).trimmed();
        const fs::path next = root / "quelmar-next";
        fs::copy_file(QUELMAR_NEXT_BIN, next);
        EXPECT_EQ(QProcess::execute(QStringLiteral(QUELMAR_SIGN_BIN),
                                    {QStringLiteral("sign"), Path(key), Path(next), QStringLiteral("311")}),
                  0);
        return Path(next);
    }

    // Waits for a program running in the card folder (a successor the tool started) to end.
    void WaitForProgramsInCard() {
        // Looks for every process whose working directory is the card folder.
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code error;
            // With the error_code overload, processes that vanished or cannot be read give an
            // empty path and are skipped.
            if (fs::read_symlink(entry.path() / "cwd", error) != card)
                continue;
            const pid_t pid = std::stoi(entry.path().filename().string());
            // A process handle becomes readable when the process exits.
            const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            if (handle >= 0) {
                pollfd ended{handle, POLLIN, 0};
                // poll returns 1 if the handle becomes readable within 30 seconds.
                EXPECT_EQ(poll(&ended, 1, 30000), 1) << "the successor did not end";
                close(handle);
                continue;
            }
            // A kernel without process handles: look until it is gone.
            QDeadlineTimer deadline(30000);
            // Signal 0 only tests whether the process still exists.
            while (kill(pid, 0) == 0 && !deadline.hasExpired())
                QThread::msleep(20);
            EXPECT_FALSE(deadline.hasExpired()) << "the successor did not end";
        }
    }

    QTemporaryDir temporary;
    // Members are initialized in declaration order: temporary comes first, then root from its
    // path, then data and card from root.
    fs::path root{temporary.path().toStdString()};
    fs::path data = root / "data";
    fs::path card = root / "card";
    QProcess server;
    QString serverLog;
    QString baseUrl;
    QString trustedKey;
    QString caFile;
};

// A test certificate authority and a certificate it issued for 127.0.0.1, made with the openssl tool.
bool MakeCertificates(const fs::path& folder) {
    // The IP subject alternative name lets a client verify the certificate when it connects to
    // 127.0.0.1.
    WriteFile(folder / "san.ext", "subjectAltName=IP:127.0.0.1\n");
    auto at = [&](const char* name) { return (folder / name).string(); };
    // An unencrypted P-256 elliptic-curve key, made for each of the two "req" steps.
    const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::vector<std::string>> steps = {
        {"req", "-x509", "-keyout", at("ca.key"), "-out", at("ca.pem"), "-days", "2", "-subj", "/CN=Quelmar test CA"},
        {"req", "-keyout", at("server.key"), "-out", at("server.csr"), "-subj", "/CN=127.0.0.1"},
        {"x509", "-req", "-in", at("server.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"), "-CAcreateserial",
         "-out", at("server.pem"), "-days", "2", "-extfile", at("san.ext")},
    };
    // The key options go right after the subcommand of both "req" steps; the x509 step signs with
    // keys that already exist.
    for (int i : {0, 1})
        steps[static_cast<size_t>(i)].insert(steps[static_cast<size_t>(i)].begin() + 1, key.begin(), key.end());
    for (const auto& step : steps) {
        QStringList arguments;
        for (const std::string& argument : step)
            arguments << QString::fromStdString(argument);
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        // Any failing step aborts, leaving the caller to fail the test.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
    }
    return true;
}

// The first run downloads each catalog file exactly once. The second run must download nothing,
// write nothing and leave the modification time of ver.dat unchanged.
TEST_F(EndToEndTest, FreshCardIsBroughtUpToDateAndASecondRunFindsNothingToDo) {
    const ToolRun first = Tool();
    EXPECT_EQ(first.exitCode, 0) << first.errors.toStdString();
    ExpectCardMatchesCatalog();
    // The plain pass line has been rewritten as pass_protected, after the unchanged serial line.
    EXPECT_TRUE(ReadFile(card / "pass.ini").startsWith("serial=DEMO00001\r\r\npass_protected="));
    const qsizetype downloads = Downloads();
    EXPECT_EQ(downloads, static_cast<qsizetype>(Files(data / "catalog").size()));

    const auto before = Files(card);
    const auto verDatTime = fs::last_write_time(card / "ver.dat");
    const ToolRun second = Tool();
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_EQ(Downloads(), downloads) << "nothing downloaded";
    EXPECT_EQ(Files(card), before) << "nothing written";
    EXPECT_EQ(fs::last_write_time(card / "ver.dat"), verDatTime);
    // In batch mode the errors output is either empty or carries no "Quelmar:" message-box text.
    EXPECT_TRUE(second.errors.trimmed().isEmpty() || !second.errors.contains(u"Quelmar:")) << "no box in batch mode";
}

TEST_F(EndToEndTest, UpdateOverTlsVerifiesTheServer) {
    ASSERT_TRUE(MakeCertificates(root));
    // A second, TLS server on the same data folder, while the fixture's plain server keeps
    // running.
    QProcess tlsServer;
    tlsServer.setProcessChannelMode(QProcess::MergedChannels);
    tlsServer.start(QStringLiteral(QUELMAR_SERVER_BIN),
                    {QStringLiteral("serve"), Path(data), QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--tls-cert"), Path(root / "server.pem"), QStringLiteral("--tls-key"),
                     Path(root / "server.key")});
    QString log;
    // Reads until "listening on" appears or 30 seconds pass without output.
    while (!log.contains(u"listening on") && tlsServer.waitForReadyRead(30000))
        log += QString::fromUtf8(tlsServer.readAll());
    baseUrl = QRegularExpression(QStringLiteral("listening on (https://\\S+/)")).match(log).captured(1);
    ASSERT_FALSE(baseUrl.isEmpty()) << log.toStdString();

    const ToolRun unverified = Tool(); // no authority trusts the server's certificate
    // Certificate verification fails, so the tool ends with status 1 and its connection error.
    EXPECT_EQ(unverified.exitCode, 1);
    EXPECT_TRUE(unverified.errors.contains(u"Cannot connect to server")) << unverified.errors.toStdString();

    // Pointing the tool at the test authority lets verification succeed.
    caFile = Path(root / "ca.pem");
    const ToolRun run = Tool();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ExpectCardMatchesCatalog();
    tlsServer.terminate();
    EXPECT_TRUE(tlsServer.waitForFinished(10000));
}

// The deployment on an open network: nginx in front holds idle and slow clients, so a device still
// gets its update.
TEST_F(EndToEndTest, BehindNginxAnUpdatePassesIdleAndSlowClients) {
    if (!NginxFront::Available())
        GTEST_SKIP() << "nginx is not installed (scripts/setup installs nginx-light)";
    // nginx forwards to the fixture's plain server on this port.
    const int serverPort = QUrl(baseUrl).port();
    NginxFront front(root / "nginx", {serverPort});
    ASSERT_TRUE(front.Started()) << front.Errors();

    auto connectToFront = [&] {
        const int fd = ConnectLoopback(front.Port());
        EXPECT_GE(fd, 0);
        return fd;
    };
    std::vector<int> held;
    // 200 connections that never send anything, and 16 more below that send only part of a
    // request; the tool's own update must still succeed.
    for (int i = 0; i < 200; ++i)
        held.push_back(connectToFront()); // idle: not a byte sent
    // The headers are never ended by an empty line, so the request stays incomplete.
    const std::string partial = "POST /script/update.php HTTP/1.1\r\nHost: quelmar\r\nX-Slow: 1\r\n";
    for (int i = 0; i < 16; ++i) {
        held.push_back(connectToFront()); // slow: headers begun and never ended
        // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE in the test process.
        EXPECT_EQ(::send(held.back(), partial.data(), partial.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(partial.size()));
    }
    baseUrl = QString::fromStdString(front.BaseUrl());
    const ToolRun run = Tool();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ExpectCardMatchesCatalog();
    for (int fd : held)
        ::close(fd);
}

// Past one machine: two server processes on one data folder's catalog and one PostgreSQL, behind
// nginx. The login lands on one process, downloads on the other: the session is shared.
TEST_F(EndToEndTest, TwoServerProcessesShareOnePostgresqlBehindNginx) {
    if (!NginxFront::Available())
        GTEST_SKIP() << "nginx is not installed (scripts/setup installs nginx-light)";
    PostgresServer postgres;
    if (!postgres.Started())
        GTEST_SKIP() << postgres.Reason();
    // Returns the new database's connection URL, or an empty string on failure.
    const QString url = QString::fromStdString(postgres.NewDatabase("quelmar"));
    ASSERT_FALSE(url.isEmpty());
    const fs::path shared = root / "shared";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELMAR_DATABASE"), url);
    QProcess demo;
    demo.setProcessEnvironment(environment);
    // With QUELMAR_DATABASE set, demo writes its state to PostgreSQL rather than to a file in the
    // folder.
    demo.start(QStringLiteral(QUELMAR_SERVER_BIN), {QStringLiteral("demo"), Path(shared)});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    EXPECT_FALSE(fs::exists(shared / "quelmar.db")) << "the state went to PostgreSQL";

    QProcess processes[2];
    QString logs[2];
    std::vector<int> ports;
    for (int i = 0; i < 2; ++i) {
        processes[i].setProcessChannelMode(QProcess::MergedChannels);
        processes[i].start(QStringLiteral(QUELMAR_SERVER_BIN),
                           {QStringLiteral("serve"), Path(shared), QStringLiteral("--port"), QStringLiteral("0"),
                            QStringLiteral("--database"), url});
        // Both processes serve the same folder and database, each on its own system-chosen port.
        while (!logs[i].contains(u"listening on") && processes[i].waitForReadyRead(30000))
            logs[i] += QString::fromUtf8(processes[i].readAll());
        ports.push_back(
            QUrl(QRegularExpression(QStringLiteral("listening on (\\S+)")).match(logs[i]).captured(1)).port());
        ASSERT_GT(ports.back(), 0) << logs[i].toStdString();
    }
    NginxFront front(root / "nginx", ports);
    ASSERT_TRUE(front.Started()) << front.Errors();
    baseUrl = QString::fromStdString(front.BaseUrl());

    const ToolRun run = Tool();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ExpectCardMatchesCatalog(shared);
    for (int i = 0; i < 2; ++i) {
        processes[i].terminate();
        EXPECT_TRUE(processes[i].waitForFinished(10000));
        logs[i] += QString::fromUtf8(processes[i].readAll());
    }
    // Finds the process that served the login; the other one must have logged at least one
    // download for the same serial.
    const int login = logs[0].contains(u"update.php serial=DEMO00001") ? 0 : 1;
    EXPECT_TRUE(logs[login].contains(u"update.php serial=DEMO00001"));
    EXPECT_TRUE(logs[1 - login].contains(QRegularExpression(QStringLiteral("get\\.php serial=DEMO00001 f=\\d"))))
        << "the other process served downloads of the same session\n"
        << logs[1 - login].toStdString();
}

TEST_F(EndToEndTest, OneChangedFileIsDownloadedAgain) {
    ASSERT_EQ(Tool().exitCode, 0);
    const qsizetype downloads = Downloads();
    // Changing one catalog file must lead to exactly one more download, logged under its
    // backslash-separated name.
    WriteFile(data / "catalog" / "SYSTEM" / "VERSION.TXT", "Quelmar device software 7.4.3\r\n");
    ASSERT_EQ(Tool().exitCode, 0);
    EXPECT_EQ(Downloads(), downloads + 1);
    EXPECT_TRUE(serverLog.contains(u"SYSTEM\\VERSION.TXT"));
    ExpectCardMatchesCatalog();
}

TEST_F(EndToEndTest, LogsAreUploadedStoredUnderTheirFoldersAndRemoved) {
    // The tool uploads the logs, which the server stores under data/logs/<serial> with their
    // subfolders kept; the card's logs folder is then removed.
    WriteFile(card / "logs" / "2026" / "12" / "session1.log", "first session\n");
    WriteFile(card / "logs" / "boot.log", "boot\n");
    ASSERT_EQ(Tool().exitCode, 0);
    const fs::path stored = data / "logs" / "DEMO00001";
    EXPECT_EQ(ReadFile(stored / "2026" / "12" / "session1.log"), "first session\n");
    EXPECT_EQ(ReadFile(stored / "boot.log"), "boot\n");
    EXPECT_FALSE(fs::exists(card / "logs"));
}

TEST_F(EndToEndTest, QtsOwnOptionsDoNotTakeTheToolsSwitches) {
    for (const QString& option : {QStringLiteral("-platform"), QStringLiteral("-style")}) {
        // Each Qt option is followed by "b"; the run must still succeed and bring the card up to
        // date.
        const ToolRun run = Tool(QStringLiteral("./quelmar"), {option, QStringLiteral("b")});
        EXPECT_EQ(run.exitCode, 0) << option.toStdString() << ": " << run.errors.toStdString();
    }
    ExpectCardMatchesCatalog();
}

TEST_F(EndToEndTest, WrongPasswordEndsWithItsMessageAndStatusOne) {
    // A wrong password, here with plain LF line endings, ends with status 1, its message, and no
    // ver.dat written.
    WriteFile(card / "pass.ini", "serial=DEMO00001\npass=wrong\n");
    const ToolRun run = Tool();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(u"Incorrect serial number or password")) << run.errors.toStdString();
    EXPECT_FALSE(fs::exists(card / "ver.dat"));
}

TEST_F(EndToEndTest, SignedNewerClientReplacesTheToolAndRunsItsOwnUpdate) {
    const QString next = SignedNextClient();
    // Publishes the signed next client as version 311 in the data folder.
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUELMAR_SERVER_BIN),
                                {QStringLiteral("publish-client"), Path(data), QStringLiteral("311"), next}),
              0);
    const ToolRun old = Tool();
    EXPECT_EQ(old.exitCode, 0) << old.errors.toStdString();
    // Waits for the server's line for clientversion=311, then for an f=-1 request logged after it.
    ASSERT_TRUE(WaitForServerLog(QStringLiteral("clientversion=311 -> L")));
    ASSERT_TRUE(WaitForServerLog(QStringLiteral("f=-1"), serverLog.indexOf(u"clientversion=311")));
    // The successor runs in the card folder and must end before the card's files are checked.
    WaitForProgramsInCard();
    EXPECT_EQ(ReadFile(card / "quelmar"), ReadFile(next.toStdString()));
    // The new client has replaced the tool, with no new_quelmar or old_quelmar left behind.
    EXPECT_FALSE(fs::exists(card / "new_quelmar"));
    EXPECT_FALSE(fs::exists(card / "old_quelmar"));
    ExpectCardMatchesCatalog();
}

TEST_F(EndToEndTest, ClientSignedByAnUntrustedKeyIsRefused) {
    SignedNextClient(); // trusts a key that did not sign what is published
    const fs::path forged = root / "forged-next";
    const fs::path forgerKey = root / "forger.key";
    fs::copy_file(QUELMAR_NEXT_BIN, forged);
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUELMAR_SIGN_BIN), {QStringLiteral("keygen"), Path(forgerKey)}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUELMAR_SIGN_BIN),
                                {QStringLiteral("sign"), Path(forgerKey), Path(forged), QStringLiteral("311")}),
              0);
    // The server accepts the forged client for publishing; only the tool, which trusts a different
    // key, refuses it.
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUELMAR_SERVER_BIN),
                                {QStringLiteral("publish-client"), Path(data), QStringLiteral("311"), Path(forged)}),
              0);
    const QByteArray tool = ReadFile(card / "quelmar");
    const ToolRun run = Tool();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(u"Error downloading data")) << run.errors.toStdString();
    EXPECT_FALSE(fs::exists(card / "new_quelmar"));
    // The refused download leaves no new_quelmar and keeps the tool's bytes unchanged.
    EXPECT_EQ(ReadFile(card / "quelmar"), tool);
}

TEST_F(EndToEndTest, PublishingTakesOnlyTheSignedVersion) {
    const QString next = SignedNextClient();
    // A program is signed only with the version it logs in with (3.1.1: 311).
    const fs::path copy = root / "mislabelled";
    fs::copy_file(QUELMAR_NEXT_BIN, copy);
    // Signing the copy under version 312 fails with status 1.
    EXPECT_EQ(QProcess::execute(QStringLiteral(QUELMAR_SIGN_BIN), {QStringLiteral("sign"), Path(root / "publisher.key"),
                                                                   Path(copy), QStringLiteral("312")}),
              1);
    const fs::path unsigned_ = root / "unsigned-next";
    fs::copy_file(QUELMAR_NEXT_BIN, unsigned_);
    // Publishing the signed program under 312, or the unsigned copy under 311, both fail with
    // status 1, so no client file is ever written.
    for (const auto& [version, file] :
         {std::pair{QStringLiteral("312"), next}, {QStringLiteral("311"), Path(unsigned_)}})
        EXPECT_EQ(QProcess::execute(QStringLiteral(QUELMAR_SERVER_BIN),
                                    {QStringLiteral("publish-client"), Path(data), version, file}),
                  1)
            << version.toStdString();
    EXPECT_FALSE(fs::exists(data / "client" / "quelmar"));
}

} // namespace
