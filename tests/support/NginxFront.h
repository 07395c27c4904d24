#pragma once

#include <filesystem>
#include <string>
#include <vector>

// nginx in front of quelmar-server processes as the repository's server/nginx/quelmar.conf deploys
// it, on a free loopback port, its files in a folder of its own; stopped when the object ends.
class NginxFront {
public:
    static bool Available();

    NginxFront(const std::filesystem::path& folder, const std::vector<int>& serverPorts);
    ~NginxFront();
    NginxFront(const NginxFront&) = delete;
    NginxFront& operator=(const NginxFront&) = delete;

    // Whether it answers; its error log otherwise.
    bool Started() const { return m_started; }
    std::string Errors() const;
    int Port() const { return m_port; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    std::filesystem::path m_folder;
    int m_port = 0;
    int m_pid = -1;
    bool m_started = false;
};

// A free TCP port on the loopback address (free when asked).
int FreeLoopbackPort();
// A connection to the port on the loopback address (the caller closes it); -1 when refused.
int ConnectLoopback(int port);
