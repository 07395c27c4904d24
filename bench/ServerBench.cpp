// The reference server where clients wait on it, against nginx serving the same file, alternately:
//   build/default/bench/server_bench [pairs]
// get.php of a 16 KiB file, 1,000 answers on one connection (the curl CLI, after one login), against
// nginx serving the same file to the same curl; and the login answer with a 2,000-entry catalog of
// 1 GiB against one with a single file (both pay the same password hash; the list itself comes from
// memory). Ratios are printed last.
#include "bench/ChildRun.h"
#include "bench/StubServer.h"
#include "tests/support/NginxFront.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Transfers per curl run; each run's seconds are divided by it to give the time per answer.
constexpr int kRequests = 1000;

// A server process, its output to a file, ended with SIGTERM.
class Process {
public:
    Process(std::vector<std::string> argv, const std::filesystem::path& output) {
        // Flushing before fork stops buffered output from being written twice, once by each
        // process.
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            // stdout and stderr both go to the file, which is where WaitFor looks for the server's
            // "listening on " line.
            std::FILE* out = std::freopen(output.c_str(), "w", stdout);
            ::dup2(::fileno(out), 2);
            // argv is taken by value because execv needs writable char*; an exec failure exits
            // with 127.
            std::vector<char*> args;
            for (std::string& arg : argv)
                args.push_back(arg.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    pid_t Pid() const { return m_pid; }
    // waitpid after SIGTERM reaps the process, so later sections do not run beside it.
    ~Process() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid = -1;
};

// Waits until the text appears in the file; the text after it up to the next space.
std::string WaitFor(const std::filesystem::path& file, const std::string& text) {
    for (int i = 0; i < 500; ++i) {
        const std::string content = ReadText(file);
        if (const std::size_t at = content.find(text); at != std::string::npos) {
            const std::size_t start = at + text.size();
            // With no space or newline after the text, find_first_of gives npos and substr takes
            // the rest of the file.
            return content.substr(start, content.find_first_of(" \n", start) - start);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a process starting, not a thread
    }
    return {};
}

void Run(const std::string& command) {
    // A failed command is reported and the benchmark goes on.
    if (std::system(command.c_str()) != 0)
        std::printf("  failed: %s\n", command.c_str());
}

// A data folder whose catalog holds the files; the demo's registered device DEMO00001 (demo-pass).
std::filesystem::path MakeData(const std::filesystem::path& root, const std::vector<StubServer::File>& files) {
    const std::filesystem::path data = root;
    // The demo command fills the folder itself; the catalog is then replaced by exactly the given
    // files and the manifest is emptied.
    Run(std::string(SERVER_BIN) + " demo " + data.string() + " >/dev/null");
    std::filesystem::remove_all(data / "catalog");
    std::filesystem::create_directories(data / "catalog");
    std::ofstream(data / "catalog.manifest", std::ios::trunc);
    for (const auto& file : files) {
        std::string name = file.name;
        // Catalog names use backslashes; DATA\D1\F5.BIN becomes the nested path DATA/D1/F5.BIN,
        // whose folders WriteContent creates.
        for (char& c : name)
            c = c == '\\' ? '/' : c;
        StubServer::WriteContent(file, data / "catalog" / name);
    }
    return data;
}

// Returns a shell command without running it; -c stores the session cookie in the file, for later
// use with -b.
std::string Login(const std::string& url, const std::filesystem::path& cookies) {
    return "/usr/bin/curl -s -o /dev/null -c " + cookies.string() +
           " -d 'serial=DEMO00001&pwd=demo-pass&clientversion=310' " + url + "script/update.php";
}

void GetPhp(const std::filesystem::path& root, int pairs) {
    const std::filesystem::path data = MakeData(root / "data", {{"F16K.BIN", 16 * 1024, 3}});
    // Port 0 lets the server choose its port, and the URL is read back from its log.
    Process server({SERVER_BIN, "serve", data.string(), "--port", "0"}, root / "server.log");
    const std::string url = WaitFor(root / "server.log", "listening on ");
    const std::filesystem::path cookies = root / "cookies";
    // One login before the loop leaves a session in the cookie file for every later get.php.
    Run(Login(url, cookies));

    const int port = FreeLoopbackPort();
    const std::filesystem::path nginx = root / "nginx";
    std::filesystem::create_directories(nginx / "logs");
    // nginx runs in the foreground with one worker and serves the catalog folder as its root;
    // keepalive_requests 100000, above kRequests, keeps all 1,000 requests on one connection.
    std::ofstream(nginx / "nginx.conf") << "daemon off;\nworker_processes 1;\npid " << (nginx / "nginx.pid").string()
                                        << ";\nerror_log " << (nginx / "logs" / "error.log").string()
                                        << ";\nevents {}\nhttp {\n  access_log off;\n"
                                        << "  keepalive_requests 100000;\n  server {\n    listen 127.0.0.1:" << port
                                        << ";\n    root " << (data / "catalog").string() << ";\n  }\n}\n";
    Process reference({"/usr/sbin/nginx", "-p", nginx.string(), "-c", (nginx / "nginx.conf").string()},
                      root / "nginx.log");

    std::ofstream ours(root / "ours.config"), theirs(root / "nginx.config");
    for (int i = 0; i < kRequests; ++i) {
        // In a curl config, "next" clears the options, so each block repeats the POST data, the
        // cookie file and the output.
        ours << (i > 0 ? "next\n" : "") << "url = \"" << url << "script/get.php\"\ndata = \"f=0\"\n"
             << "cookie = \"" << cookies.string() << "\"\noutput = \"/dev/null\"\n";
        theirs << (i > 0 ? "next\n" : "") << "url = \"http://127.0.0.1:" << port << "/F16K.BIN\"\n"
               << "output = \"/dev/null\"\n";
    }
    // Closing flushes both files before curl reads them.
    ours.close();
    theirs.close();
    // curl -f fails on a refused connection or an HTTP error, so timing starts only once nginx
    // serves the file, after at most 100 tries 10 ms apart.
    for (int i = 0; i < 100 && RunChild({"/usr/bin/curl", "-sf", "-o", "/dev/null",
                                         "http://127.0.0.1:" + std::to_string(port) + "/F16K.BIN"},
                                        root)
                                       .status != 0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // nginx starting

    Pairs time;
    for (int i = 0; i < pairs; ++i) {
        const ChildRun a = RunChild({"/usr/bin/curl", "-s", "-K", (root / "ours.config").string()}, root);
        const ChildRun b = RunChild({"/usr/bin/curl", "-s", "-K", (root / "nginx.config").string()}, root);
        if (a.status != 0 || b.status != 0)
            std::printf("  a run failed: ours %d, nginx %d\n", a.status, b.status);
        std::printf("  %d answers: ours %.0f a second, nginx %.0f a second\n", kRequests, kRequests / a.seconds,
                    kRequests / b.seconds);
        // Stored as ms per answer: 1,000 answers in 0.5 s give 0.5 ms.
        time.ours.push_back(a.seconds * 1000 / kRequests);
        time.reference.push_back(b.seconds * 1000 / kRequests);
    }
    time.Print("get.php of 16 KiB, quelmar-server / nginx, per answer", "ms");
}

void LargeFetches(const std::filesystem::path& root) {
    const std::filesystem::path data = MakeData(root / "large", {{"BIG.BIN", 256 * 1024 * 1024, 5}});
    Process server({SERVER_BIN, "serve", data.string(), "--port", "0"}, root / "large.log");
    const std::string url = WaitFor(root / "large.log", "listening on ");
    Run(Login(url, root / "c3"));
    const std::string fetch =
        "/usr/bin/curl -s -o /dev/null -b " + (root / "c3").string() + " -d f=0 " + url + "script/get.php";
    Pairs memory;
    // VmHWM only grows, and the reference column repeats the peak after the first fetch, so a
    // ratio of 1.00 means the later fetches did not raise the peak.
    for (int i = 0; i < 5; ++i) {
        Run(fetch);
        memory.ours.push_back(PeakMiB(server.Pid()));
        memory.reference.push_back(memory.ours.front());
    }
    memory.Print("server peak memory over five fetches of 256 MiB / after the first", "MiB");
}

void LoginList(const std::filesystem::path& root, int pairs) {
    std::vector<StubServer::File> files;
    // 2,000 entries of 525,522 bytes, about 0.98 GiB in all, spread over folders D0 to D19 of 100
    // files each; seed i+1 gives every file different content.
    for (int i = 0; i < 2000; ++i)
        files.emplace_back("DATA\\D" + std::to_string(i / 100) + "\\F" + std::to_string(i) + ".BIN", 512 * 1024 + 1234,
                           static_cast<unsigned>(i + 1));
    const std::filesystem::path big = MakeData(root / "big", files);
    const std::filesystem::path small = MakeData(root / "small", {{"ONE.BIN", 1024, 1}});
    // Both servers start before either is waited on, so their start-ups overlap.
    Process bigServer({SERVER_BIN, "serve", big.string(), "--port", "0"}, root / "big.log");
    Process smallServer({SERVER_BIN, "serve", small.string(), "--port", "0"}, root / "small.log");
    const std::string bigUrl = WaitFor(root / "big.log", "listening on ");
    const std::string smallUrl = WaitFor(root / "small.log", "listening on ");
    // The first login after the start waits for the catalog's first reading.
    Run(Login(bigUrl, root / "c1"));
    Run(Login(smallUrl, root / "c2"));
    Pairs time;
    for (int i = 0; i < pairs; ++i) {
        // The login is a shell string, so both sides pay the same sh and curl start-up in their
        // times.
        const ChildRun a = RunChild({"/bin/sh", "-c", Login(bigUrl, root / "c1")}, root);
        const ChildRun b = RunChild({"/bin/sh", "-c", Login(smallUrl, root / "c2")}, root);
        time.ours.push_back(a.seconds * 1000);
        time.reference.push_back(b.seconds * 1000);
    }
    time.Print("login, 2,000-entry catalog of 1 GiB / one-file catalog", "ms");
}

} // namespace

int main(int argc, char** argv) {
    // A non-numeric argument gives 0 pairs; the login and get.php sections then print no pairs and
    // medians of 0.
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 5;
    ShmFolder root("server");
    LoginList(root.Path(), pairs);
    LargeFetches(root.Path());
    GetPhp(root.Path(), pairs);
    return 0;
}
