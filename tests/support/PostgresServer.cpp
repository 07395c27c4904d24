/*
 * Builds a private PostgreSQL cluster. It finds the newest installed server programs, makes a
 * temporary folder, creates a trust-authenticated cluster with initdb and starts it with pg_ctl on
 * a free port. Each failing step returns early with a reason and leaves Started false. Every
 * command goes through Run, which prefixes runuser when running as root and appends output to the
 * folder's log.
 */
#include "tests/support/PostgresServer.h"

#include "tests/support/NginxFront.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The newest PostgreSQL server programs Debian installed.
std::filesystem::path ServerPrograms() {
    std::filesystem::path newest;
    std::error_code error;
    // The error_code overload turns a missing directory into an empty loop, so the result is empty
    // instead of an exception.
    for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(version.path() / "bin" / "initdb") && version.path() > newest)
            newest = version.path();
    }
    return newest.empty() ? newest : newest / "bin";
}

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

PostgresServer::PostgresServer() {
    m_bin = ServerPrograms();
    if (m_bin.empty()) {
        m_reason = "PostgreSQL's server programs are not installed (scripts/setup installs postgresql)";
        return;
    }
    char pattern[] = "/tmp/quelmar-pg-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        m_reason = "no temporary folder";
        return;
    }
    m_folder = pattern;
    // As root, the folder is handed to the postgres user so that initdb, run through runuser, can
    // write inside it.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (user == nullptr || ::chown(pattern, user->pw_uid, user->pw_gid) != 0) {
            m_reason = "running as root without a postgres user to run PostgreSQL as";
            return;
        }
        m_asUser = "runuser -u postgres -- ";
    }
    m_port = FreeLoopbackPort();
    const std::filesystem::path data = m_folder / "cluster";
    if (!Run(Quoted(m_bin / "initdb") + " -D " + Quoted(data) + " -A trust -U postgres --no-sync -E UTF8")) {
        m_reason = "initdb failed (see " + (m_folder / "log").string() + ")";
        return;
    }
    m_started = Run(Quoted(m_bin / "pg_ctl") + " -D " + Quoted(data) + " -w -l " + Quoted(m_folder / "server.log") +
                    " -o \"-p " + std::to_string(m_port) + " -k " + m_folder.string() +
                    " -c listen_addresses=127.0.0.1 -c fsync=off\" start");
    if (!m_started)
        m_reason = "PostgreSQL did not start (see " + (m_folder / "server.log").string() + ")";
}

PostgresServer::~PostgresServer() {
    if (m_started)
        Run(Quoted(m_bin / "pg_ctl") + " -D " + Quoted(m_folder / "cluster") + " -w -m immediate stop");
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

bool PostgresServer::Run(const std::string& command) {
    // system returns 0 only when the shell command exits with status 0; any other result counts as
    // failure.
    return std::system((m_asUser + command + " >>" + Quoted(m_folder / "log") + " 2>&1").c_str()) == 0;
}

std::string PostgresServer::NewDatabase(const std::string& name) {
    // Returns empty without trying when the server is not running. The URI has no password, which
    // the trust authentication accepts.
    if (!m_started ||
        !Run(Quoted(m_bin / "createdb") + " -h 127.0.0.1 -p " + std::to_string(m_port) + " -U postgres " + name))
        return {};
    return "postgresql://postgres@127.0.0.1:" + std::to_string(m_port) + "/" + name;
}
