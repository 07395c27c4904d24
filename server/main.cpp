// quelmar-server: the reference update server.
//
//   quelmar-server init <data>                         create a data folder
//   quelmar-server add-device <data> <serial> <password>
//   quelmar-server confirm <data> <serial>             confirm a registration (as its mailed link does)
//   quelmar-server publish-client <data> <version> <signed file>
//   quelmar-server demo <data>                         make the demo data set
//   quelmar-server serve <data> [--host H] [--port P] [--base-url URL] [--tls-cert PEM --tls-key PEM]
//                              [--database URL]
// The state lives in <data>/quelmar.db (SQLite) unless QUELMAR_DATABASE or --database names another
// storage: postgresql://user@host/dbname for several server processes on one PostgreSQL.
#include "server/DataFolder.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/UpdateServer.h"

#include <sodium.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: quelmar-server init <data>\n"
                         "       quelmar-server add-device <data> <serial> <password>\n"
                         "       quelmar-server confirm <data> <serial>\n"
                         "       quelmar-server publish-client <data> <version> <signed file>\n"
                         "       quelmar-server demo <data>\n"
                         "       quelmar-server serve <data> [--host 127.0.0.1] [--port 8080] [--base-url URL]\n"
                         "                            [--tls-cert PEM --tls-key PEM] [--database URL]\n"
                         "QUELMAR_DATABASE (or --database) names the storage: an SQLite file (default\n"
                         "<data>/quelmar.db) or postgresql://user@host/dbname.\n");
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "quelmar-server: %s\n", message.c_str());
    return 1;
}

int Serve(DataFolder data, const std::vector<std::string>& options) {
    std::string host = "127.0.0.1";
    std::string baseUrl;
    CUpdateServer::Tls tls;
    int port = 8080;
    for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == "--host")
            host = options[i + 1];
        else if (options[i] == "--port")
            port = std::stoi(options[i + 1]);
        else if (options[i] == "--base-url")
            baseUrl = options[i + 1];
        else if (options[i] == "--database")
            data.databaseUrl = options[i + 1];
        else if (options[i] == "--tls-cert")
            tls.certificate = options[i + 1];
        else if (options[i] == "--tls-key")
            tls.key = options[i + 1];
        else
            return Usage();
    }
    std::string error;
    CDatabase database;
    if (!database.Open(data.DatabaseUrl(), &error))
        return Fail(data.DatabaseUrl() + ": " + error);

    // SIGINT and SIGTERM end the server cleanly: a thread waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (tls.certificate.empty() != tls.key.empty())
        return Fail("--tls-cert and --tls-key go together");
    CUpdateServer server(data, database, tls.certificate.empty() ? std::nullopt : std::optional(tls));
    if (!server.IsValid())
        return Fail("cannot load the TLS certificate " + tls.certificate + " or key " + tls.key);
    if (!baseUrl.empty())
        server.SetBaseUrl(baseUrl);
    const int bound = server.Bind(host, port);
    if (bound <= 0)
        return Fail("cannot listen on " + host + ":" + std::to_string(port));
    std::printf("quelmar-server listening on %s (data %s)\n", server.BaseUrl().c_str(), data.root.c_str());
    std::fflush(stdout);

    std::thread waiter([&] {
        server.WaitUntilServing(); // a signal stays pending until sigwait below
        int received = 0;
        sigwait(&signals, &received);
        std::printf("quelmar-server stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
        std::fflush(stdout);
        server.Stop();
    });
    server.Listen();
    // Listen also returns when the socket fails: wake the waiter so that it ends.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::printf("quelmar-server stopped\n");
    return 0;
}

// The version a signed client names in its trailer: "QLMRSIG2", the version (4 bytes, little-endian),
// the key id (8 bytes) and the signature (64 bytes) end the file. The client checks the signature.
std::optional<std::uint32_t> SignedClientVersion(const std::string& file) {
    constexpr std::streamoff kTrailerSize = 8 + 4 + 8 + 64;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() < kTrailerSize)
        return std::nullopt;
    in.seekg(-kTrailerSize, std::ios::end);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "QLMRSIG2", 8) != 0)
        return std::nullopt;
    return head[8] | (head[9] << 8) | (head[10] << 16) | (static_cast<std::uint32_t>(head[11]) << 24);
}

int PublishClient(const DataFolder& data, const std::string& version, const std::string& file) {
    const auto signedVersion = SignedClientVersion(file);
    if (!signedVersion)
        return Fail(file + ": not a signed client (quelmar-sign sign KEYFILE FILE VERSION)");
    if (version != std::to_string(*signedVersion))
        return Fail(file + ": signed as version " + std::to_string(*signedVersion) + ", not " + version);
    std::error_code error;
    std::filesystem::create_directories(data.ClientFile().parent_path(), error);
    std::filesystem::copy_file(file, data.ClientFile(), std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return Fail(file + ": " + error.message());
    std::ofstream(data.ClientVersion()) << *signedVersion << "\n";
    std::printf("published client version %u\n", *signedVersion);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0)
        return Fail("libsodium cannot start");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return Usage();
    const std::string& command = args[0];
    // The state's storage: QUELMAR_DATABASE (or serve's --database), else the data folder's SQLite file.
    const char* databaseUrl = std::getenv("QUELMAR_DATABASE");
    const DataFolder data{args[1], databaseUrl != nullptr ? databaseUrl : ""};
    std::string error;
    if (command == "init" && args.size() == 2)
        return InitDataFolder(data, &error) ? 0 : Fail(error);
    if (command == "demo" && args.size() == 2)
        return MakeDemoData(data, &error) ? 0 : Fail(error);
    if (command == "serve")
        return Serve(data, std::vector<std::string>(args.begin() + 2, args.end()));
    if (command == "publish-client" && args.size() == 4)
        return PublishClient(data, args[2], args[3]);
    CDatabase database;
    if (!database.Open(data.DatabaseUrl(), &error))
        return Fail(error);
    if (command == "add-device" && args.size() == 4)
        return database.AddDevice(args[2], args[3], &error) ? 0 : Fail(error);
    if (command == "confirm" && args.size() == 3)
        return database.ConfirmBySerial(args[2]) ? 0 : Fail("no registration for " + args[2]);
    return Usage();
}
