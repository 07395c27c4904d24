#include "server/Database.h"

#include "server/PasswordCheck.h"

#include <sodium.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <sstream>

namespace {

constexpr int kSessionSeconds = 2 * 60 * 60;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement Prepare(sqlite3* db, const char* sql, std::initializer_list<std::string> parameters) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return nullptr;
    Statement statement(raw);
    int index = 1;
    for (const std::string& parameter : parameters)
        sqlite3_bind_text(raw, index++, parameter.c_str(), static_cast<int>(parameter.size()), SQLITE_TRANSIENT);
    return statement;
}

std::string Column(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string RandomToken() {
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

} // namespace

CDatabase::~CDatabase() {
    sqlite3_close(m_db);
}

bool CDatabase::Open(const std::string& path, std::string* error) {
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        if (error)
            *error = sqlite3_errmsg(m_db);
        return false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    const bool ok =
        Execute("PRAGMA journal_mode=WAL") && Execute("PRAGMA foreign_keys=ON") &&
        Execute("CREATE TABLE IF NOT EXISTS devices(serial TEXT PRIMARY KEY, password_hash TEXT NOT NULL,"
                " notify INTEGER NOT NULL DEFAULT 0)") &&
        Execute("CREATE TABLE IF NOT EXISTS registrations(serial TEXT PRIMARY KEY REFERENCES devices(serial),"
                " name TEXT, company TEXT, distributor TEXT, zip TEXT, address1 TEXT, address2 TEXT,"
                " phone TEXT, fax TEXT, email TEXT, lang TEXT, token TEXT UNIQUE,"
                " confirmed INTEGER NOT NULL DEFAULT 0, updated INTEGER)") &&
        Execute("CREATE TABLE IF NOT EXISTS sessions(token TEXT PRIMARY KEY, serial TEXT NOT NULL,"
                " created INTEGER NOT NULL, list TEXT NOT NULL, logdir TEXT NOT NULL DEFAULT '')");
    if (!ok && error)
        *error = sqlite3_errmsg(m_db);
    return ok;
}

bool CDatabase::Execute(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CDatabase::AddDevice(const std::string& serial, const std::string& password, std::string* error) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        if (error)
            *error = "out of memory while hashing the password";
        return false;
    }
    std::lock_guard lock(m_mutex);
    Statement statement = Prepare(m_db,
                                  "INSERT INTO devices(serial, password_hash) VALUES(?1, ?2)"
                                  " ON CONFLICT(serial) DO UPDATE SET password_hash = excluded.password_hash",
                                  {serial, hash});
    if (!statement || sqlite3_step(statement.get()) != SQLITE_DONE) {
        if (error)
            *error = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

CDatabase::Login CDatabase::CheckLogin(const std::string& serial, const std::string& password) {
    std::string hash;
    std::string confirmed;
    bool registered = false;
    {
        std::lock_guard lock(m_mutex);
        Statement statement = Prepare(m_db,
                                      "SELECT d.password_hash, r.confirmed FROM devices d"
                                      " LEFT JOIN registrations r ON r.serial = d.serial WHERE d.serial = ?1",
                                      {serial});
        if (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
            hash = Column(statement.get(), 0);
            registered = sqlite3_column_type(statement.get(), 1) != SQLITE_NULL;
            confirmed = Column(statement.get(), 1);
        }
    }
    // Verified outside the lock: Argon2id takes its time on purpose. An unknown serial number costs the
    // same check.
    if (!CPasswordCheck::Instance().Verify(hash, password))
        return hash.empty() ? Login::Unknown : Login::WrongPassword;
    if (!registered)
        return Login::NotRegistered;
    return confirmed == "1" ? Login::Ready : Login::Unconfirmed;
}

void CDatabase::SetNotify(const std::string& serial, bool notify) {
    std::lock_guard lock(m_mutex);
    if (Statement statement =
            Prepare(m_db, "UPDATE devices SET notify = ?2 WHERE serial = ?1", {serial, notify ? "1" : "0"}))
        sqlite3_step(statement.get());
}

std::optional<std::string> CDatabase::StoreRegistration(const std::string& serial, const Registration& r) {
    const std::string token = RandomToken();
    std::lock_guard lock(m_mutex);
    Statement statement =
        Prepare(m_db,
                "INSERT INTO registrations(serial, name, company, distributor, zip, address1, address2, phone, fax, "
                "email, lang,"
                " token, confirmed, updated) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, ?13)"
                " ON CONFLICT(serial) DO UPDATE SET name = excluded.name, company = excluded.company,"
                " distributor = excluded.distributor, zip = excluded.zip, address1 = excluded.address1,"
                " address2 = excluded.address2, phone = excluded.phone, fax = excluded.fax, email = excluded.email,"
                " lang = excluded.lang, token = excluded.token, confirmed = 0, updated = excluded.updated",
                {serial, r.name, r.company, r.distributor, r.zip, r.address1, r.address2, r.phone, r.fax, r.email,
                 r.lang, token, std::to_string(Now())});
    if (!statement || sqlite3_step(statement.get()) != SQLITE_DONE)
        return std::nullopt;
    return token;
}

bool CDatabase::ConfirmByToken(const std::string& token) {
    std::lock_guard lock(m_mutex);
    Statement statement = Prepare(m_db, "UPDATE registrations SET confirmed = 1 WHERE token = ?1", {token});
    return statement && sqlite3_step(statement.get()) == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

bool CDatabase::ConfirmBySerial(const std::string& serial) {
    std::lock_guard lock(m_mutex);
    Statement statement = Prepare(m_db, "UPDATE registrations SET confirmed = 1 WHERE serial = ?1", {serial});
    return statement && sqlite3_step(statement.get()) == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

std::string CDatabase::CreateSession(const std::string& serial, const std::vector<std::string>& list) {
    const std::string token = RandomToken();
    std::lock_guard lock(m_mutex);
    if (Statement expired =
            Prepare(m_db, "DELETE FROM sessions WHERE created < ?1", {std::to_string(Now() - kSessionSeconds)}))
        sqlite3_step(expired.get());
    if (Statement statement = Prepare(m_db, "INSERT INTO sessions(token, serial, created, list) VALUES(?1, ?2, ?3, ?4)",
                                      {token, serial, std::to_string(Now()), JoinLines(list)}))
        sqlite3_step(statement.get());
    return token;
}

std::optional<CDatabase::Session> CDatabase::FindSession(const std::string& token, bool withList) {
    std::lock_guard lock(m_mutex);
    Statement statement =
        Prepare(m_db,
                withList ? "SELECT serial, list, logdir FROM sessions WHERE token = ?1 AND created >= ?2"
                         : "SELECT serial, '', logdir FROM sessions WHERE token = ?1 AND created >= ?2",
                {token, std::to_string(Now() - kSessionSeconds)});
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return std::nullopt;
    Session session;
    session.serial = Column(statement.get(), 0);
    std::istringstream lines(Column(statement.get(), 1));
    for (std::string line; std::getline(lines, line);)
        session.list.push_back(line);
    session.logDirectory = Column(statement.get(), 2);
    return session;
}

void CDatabase::EndSessionList(const std::string& token) {
    std::lock_guard lock(m_mutex);
    if (Statement statement = Prepare(m_db, "UPDATE sessions SET list = '' WHERE token = ?1", {token}))
        sqlite3_step(statement.get());
}

void CDatabase::SetSessionLogDirectory(const std::string& token, const std::string& directory) {
    std::lock_guard lock(m_mutex);
    if (Statement statement = Prepare(m_db, "UPDATE sessions SET logdir = ?2 WHERE token = ?1", {token, directory}))
        sqlite3_step(statement.get());
}
