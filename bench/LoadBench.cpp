// The reference server under a crowd and under hostile clients, directly and behind the repository's
// nginx deployment (server/nginx/quelmar.conf):
//   build/default/bench/load_bench
// - logins a second with 8 clients at once, against the machine's Argon2id limit (one check per core);
// - the server's peak memory under that login load;
// - an unknown serial against a wrong password, median of 20 each (the refusal must not tell);
// - a normal login and download while 200 idle and 16 slow clients hold connections;
// - the server's memory after a connection sends header lines without end;
// - logins a second with one and with two server processes sharing one PostgreSQL.
// Ratios are printed last in each section.
#include "bench/ChildRun.h"
#include "bench/StubServer.h"
#include "tests/support/NginxFront.h"
#include "tests/support/PostgresServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSerial[] = "DEMO00001";
constexpr char kPassword[] = "demo-pass";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// quelmar-server on the demo's data folder (registered device DEMO00001, password demo-pass) whose
// catalog holds one 16 KiB file.
class Server {
public:
    // database: empty for the data folder's SQLite file, or a PostgreSQL URI (made only once: a second
    // process on the same folder and database skips it).
    explicit Server(const std::filesystem::path& root, const std::string& database = {}, bool make = true) {
        const std::string data = (root / "data").string();
        const std::string environment = database.empty() ? "" : "QUELMAR_DATABASE='" + database + "' ";
        if (make) {
            if (std::system((environment + SERVER_BIN + " demo " + data + " >/dev/null").c_str()) != 0)
                std::printf("cannot make the data folder\n");
            std::filesystem::remove_all(root / "data" / "catalog");
            std::ofstream(root / "data" / "catalog.manifest", std::ios::trunc);
            StubServer::WriteContent({"F16K.BIN", 16 * 1024, 3}, root / "data" / "catalog" / "F16K.BIN");
        }
        m_port = FreeLoopbackPort();
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            const std::string url = database.empty() ? std::string("sqlite:") + data + "/quelmar.db" : database;
            ::execl(SERVER_BIN, SERVER_BIN, "serve", data.c_str(), "--port", std::to_string(m_port).c_str(),
                    "--database", url.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            httplib::Client client("127.0.0.1", m_port);
            if (client.Get("/files/manuals/"))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a process starting
        }
    }
    ~Server() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

bool Login(int port, const std::string& serial, const std::string& password, std::string* cookie = nullptr) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60);
    const auto result =
        client.Post("/script/update.php", "serial=" + serial + "&pwd=" + password + "&clientversion=310",
                    "application/x-www-form-urlencoded");
    if (result && cookie != nullptr)
        *cookie = result->get_header_value("Set-Cookie").substr(0, result->get_header_value("Set-Cookie").find(';'));
    return result && !result->body.empty() && result->body[0] != 'I';
}

void Logins(const Server& server) {
    // The machine's limit: one Argon2id check per core at a time.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, kPassword, 9, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return;
    const auto start = Clock::now();
    int verified = 0;
    for (int i = 0; i < 5; ++i)
        verified += crypto_pwhash_str_verify(hash, kPassword, 9) == 0 ? 1 : 0;
    if (verified != 5)
        return;
    const double limit = std::thread::hardware_concurrency() / (Seconds(start) / 5);

    constexpr int kClients = 8, kEach = 5;
    std::atomic<int> failed = 0;
    const auto begin = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                failed += Login(server.Port(), kSerial, kPassword) ? 0 : 1;
        });
    for (auto& client : clients)
        client.join();
    const double rate = kClients * kEach / Seconds(begin);
    std::printf("logins with %d clients at once: %.1f a second (%d failed); Argon2id limit %.1f a second; ratio %.2f\n",
                kClients, rate, failed.load(), limit, rate / limit);
    std::printf("server peak memory under the login load: %.0f MiB (64 MiB a check, %u at once)\n",
                PeakMiB(server.Pid()), std::max(2u, std::thread::hardware_concurrency()));
}

// Logins a second with 8 clients spread over the processes' ports, as a balancer spreads them.
double LoginRate(const std::vector<int>& ports) {
    constexpr int kClients = 8, kEach = 5;
    const auto begin = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            for (int i = 0; i < kEach; ++i)
                Login(ports[static_cast<std::size_t>(c) % ports.size()], kSerial, kPassword);
        });
    for (auto& client : clients)
        client.join();
    return kClients * kEach / Seconds(begin);
}

void ProcessesOnPostgresql(const std::filesystem::path& root) {
    PostgresServer postgres;
    const std::string database = postgres.NewDatabase("quelmar");
    if (database.empty()) {
        std::printf("PostgreSQL: not measured (%s)\n", postgres.Reason().c_str());
        return;
    }
    Server first(root / "pg", database);
    const double one = LoginRate({first.Port()});
    Server second(root / "pg", database, false);
    const double two = LoginRate({first.Port(), second.Port()});
    std::printf("logins a second on PostgreSQL: one process %.1f, two processes %.1f (%u cores); ratio %.2f\n", one,
                two, std::thread::hardware_concurrency(), two / one);
}

void RefusalTime(const Server& server) {
    std::vector<double> unknown, wrong;
    for (int i = 0; i < 20; ++i) {
        auto start = Clock::now();
        Login(server.Port(), "NOSUCH" + std::to_string(i), "x");
        unknown.push_back(Seconds(start) * 1000);
        start = Clock::now();
        Login(server.Port(), kSerial, "wrong");
        wrong.push_back(Seconds(start) * 1000);
    }
    std::printf("refusal, median of 20: unknown serial %.1f ms, wrong password %.1f ms, ratio %.2f\n", Median(unknown),
                Median(wrong), Median(unknown) / Median(wrong));
}

// A login and one get.php while 200 idle and 16 slow clients hold connections; seconds, or -1.
double UpdateAmongHostileClients(int port) {
    std::vector<int> held;
    for (int i = 0; i < 200; ++i)
        held.push_back(ConnectLoopback(port));
    const std::string partial = "POST /script/update.php HTTP/1.1\r\nHost: quelmar\r\n";
    for (int i = 0; i < 16; ++i) {
        held.push_back(ConnectLoopback(port));
        ::send(held.back(), partial.data(), partial.size(), MSG_NOSIGNAL);
    }
    const auto start = Clock::now();
    std::string cookie;
    bool done = false;
    const bool loggedIn = Login(port, kSerial, kPassword, &cookie);
    if (loggedIn) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60);
        const auto file =
            client.Post("/script/get.php", {{"Cookie", cookie}}, "f=0", "application/x-www-form-urlencoded");
        done = file && file->body.size() == 2 + 16 * 1024;
    }
    const double seconds = Seconds(start);
    for (int fd : held)
        ::close(fd);
    return done ? seconds : -1;
}

// Sends header lines for the given time (nginx answers 400 after its header buffers and drains the rest).
void HeaderFlood(int port, double seconds) {
    const int fd = ConnectLoopback(port);
    const std::string request = "GET /files/manuals/ HTTP/1.1\r\nHost: quelmar\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const std::string line = "X-Flood: " + std::string(100, 'a') + "\r\n";
    const auto start = Clock::now();
    while (Seconds(start) < seconds && ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) > 0) {
    }
    ::close(fd);
}

} // namespace

int main() {
    if (sodium_init() < 0)
        return 1;
    ShmFolder root("load");
    Server server(root.Path());
    NginxFront front(root.Path() / "nginx", {server.Port()});
    if (!front.Started())
        std::printf("nginx did not start: %s\n", front.Errors().c_str());

    // First, while the server is fresh: a flood of header lines through nginx.
    const double fresh = PeakMiB(server.Pid());
    if (front.Started())
        HeaderFlood(front.Port(), 5);
    std::printf("header flood for 5 s behind nginx: server peak %.0f MiB before, %.0f MiB after\n", fresh,
                PeakMiB(server.Pid()));

    Logins(server);
    RefusalTime(server);

    const double behindNginx = front.Started() ? UpdateAmongHostileClients(front.Port()) : -1;
    const double direct = UpdateAmongHostileClients(server.Port());
    std::printf("login and download with 200 idle and 16 slow clients held: behind nginx %.2f s, direct %.2f s "
                "(-1: not served)\n",
                behindNginx, direct);

    ProcessesOnPostgresql(root.Path());

    // Last, as it leaves the server larger: the same flood straight at the server (direct mode).
    const double before = PeakMiB(server.Pid());
    HeaderFlood(server.Port(), 5);
    std::printf("header flood for 5 s straight at the server: peak %.0f MiB before, %.0f MiB after\n", before,
                PeakMiB(server.Pid()));
    return 0;
}
