/*
 * Runs nginx as a child process from configs written into a test folder. The repository's site
 * file gets its upstream server lines replaced by the given ports and its port-80 listen moved to
 * a free loopback port, and a main config wraps it with every path inside the folder. The
 * constructor forks and execs nginx, then polls the port until it accepts a connection or the
 * child exits. The destructor sends SIGTERM and reaps the child. FreeLoopbackPort and
 * ConnectLoopback are the socket helpers used here.
 */
#include "tests/support/NginxFront.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced; text without from is left as is.
    if (const std::size_t at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), to);
}

// The upstream's server lines become one line per port.
std::string WithServers(const std::string& site, const std::vector<int>& ports) {
    std::istringstream lines(site);
    std::string result;
    bool placed = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("    server 127.0.0.1:") == 0) {
            for (int port : placed ? std::vector<int>() : ports)
                result += "    server 127.0.0.1:" + std::to_string(port) + ";\n";
            placed = true;
            continue;
        }
        result += line + "\n";
    }
    return result;
}

bool Answers(int port) {
    // A completed connect counts as listening; the connection is closed at once.
    const int fd = ConnectLoopback(port);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

} // namespace

// Binds port zero so the kernel picks one, then closes the socket, so the port is free only at the
// moment it is returned.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool NginxFront::Available() {
    return ::access(kNginx, X_OK) == 0;
}

NginxFront::NginxFront(const std::filesystem::path& folder, const std::vector<int>& serverPorts)
    : m_folder(folder), m_port(FreeLoopbackPort()) {
    std::filesystem::create_directories(folder / "temp");
    // The repository's deployment, on this test's ports.
    std::string site = ReadAll(std::filesystem::path(QUELMAR_SOURCE_DIR) / "server" / "nginx" / "quelmar.conf");
    site = WithServers(site, serverPorts);
    Replace(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(m_port) + ";");
    std::ofstream(folder / "quelmar.conf") << site;
    const std::string temp = (folder / "temp").string();
    std::ofstream(folder / "nginx.conf")
        << (::geteuid() == 0 ? "user root;\n" : "") << "daemon off;\nworker_processes 1;\npid "
        << (folder / "nginx.pid").string() << ";\nerror_log " << (folder / "error.log").string()
        << ";\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n  client_body_temp_path " << temp
        << "/body;\n  proxy_temp_path " << temp << "/proxy;\n  fastcgi_temp_path " << temp
        << "/fastcgi;\n  uwsgi_temp_path " << temp << "/uwsgi;\n  scgi_temp_path " << temp << "/scgi;\n  include "
        << (folder / "quelmar.conf").string() << ";\n}\n";
    const std::string prefix = folder.string() + "/";
    const std::string config = (folder / "nginx.conf").string();
    m_pid = ::fork();
    // In the child, execl replaces the process; if it fails, _exit(127) leaves without running the
    // parent's destructors or atexit handlers.
    if (m_pid == 0) {
        ::execl(kNginx, kNginx, "-p", prefix.c_str(), "-c", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A process starting: look for its port a few times a second until it answers or gives up.
    for (int i = 0; i < 200 && !m_started; ++i) {
        // Up to 200 tries, 25 ms apart, about five seconds. A child that already exited is reaped
        // here, and m_pid becomes -1 so the destructor signals nothing.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        m_started = Answers(m_port);
        if (!m_started)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

NginxFront::~NginxFront() {
    // Only a live child is signalled, then waited for so that it is reaped.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::string NginxFront::Errors() const {
    return ReadAll(m_folder / "error.log");
}
