#pragma once

#include <filesystem>
#include <string>

// A PostgreSQL server of the test's own: a cluster made with initdb in a temporary folder, on a free
// loopback port, trusting local connections; stopped and removed when the object ends. As root, the
// cluster belongs to the system's postgres user (PostgreSQL refuses to run as root).
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Started() const { return m_started; }
    // Why it did not start.
    const std::string& Reason() const { return m_reason; }
    // A new, empty database; its connection URI, or empty when it could not be made.
    std::string NewDatabase(const std::string& name);

private:
    bool Run(const std::string& command);

    std::filesystem::path m_folder;
    std::filesystem::path m_bin;
    std::string m_asUser; // "runuser -u postgres -- " when running as root
    int m_port = 0;
    bool m_started = false;
    std::string m_reason;
};
