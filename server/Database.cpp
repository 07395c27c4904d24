/*
 * Keeps the server's state through an IStorage backend. It holds devices with Argon2id password
 * hashes and a notify flag, registrations that are confirmed by a random token or by serial, and
 * sessions that carry a file list and a log directory for two hours. Every storage call runs under
 * one mutex. Open creates the storage and applies the schema, and must succeed before any other
 * method is used, because the others dereference m_storage.
 */
#include "server/Database.h"

#include "server/PasswordCheck.h"

#include <sodium.h>

#include <chrono>
#include <sstream>

namespace {

// 2 × 60 × 60 = 7200 seconds. This one value both purges old sessions and rejects stale tokens.
constexpr int kSessionSeconds = 2 * 60 * 60;

// The schema, the same for both engines; created or brought up to date at start.
const std::vector<std::string> kSchema = {
    "CREATE TABLE IF NOT EXISTS devices(serial TEXT PRIMARY KEY, password_hash TEXT NOT NULL,"
    " notify INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS registrations(serial TEXT PRIMARY KEY REFERENCES devices(serial),"
    " name TEXT, company TEXT, distributor TEXT, zip TEXT, address1 TEXT, address2 TEXT,"
    " phone TEXT, fax TEXT, email TEXT, lang TEXT, token TEXT UNIQUE,"
    " confirmed INTEGER NOT NULL DEFAULT 0, updated BIGINT)",
    "CREATE TABLE IF NOT EXISTS sessions(token TEXT PRIMARY KEY, serial TEXT NOT NULL,"
    " created BIGINT NOT NULL, list TEXT NOT NULL, logdir TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS sessions_created ON sessions(created)",
};

// Seconds since the epoch, passed to storage as decimal text.
long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// 24 random bytes become 48 hex characters. The buffer's extra byte holds the terminator.
std::string RandomToken() {
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// Each line gets a trailing newline: {"a", "b"} gives "a\nb\n", and an empty list gives "", which
// FindSession later reads as an ended list.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

// A missing column and a NULL both read as "", so callers that must tell NULL apart check
// has_value instead.
std::string Text(const IStorage::Row& row, std::size_t column) {
    return column < row.size() && row[column] ? *row[column] : std::string();
}

} // namespace

CDatabase::CDatabase() = default;
CDatabase::~CDatabase() = default;

bool CDatabase::Open(const std::string& url, std::string* error) {
    m_storage = OpenStorage(url, error);
    // Short-circuits, so the schema runs only when a storage was opened.
    return m_storage && m_storage->RunExclusively(kSchema, error);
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
    // An existing serial gets the new hash but keeps its notify flag and registration.
    const auto result = m_storage->Run("INSERT INTO devices(serial, password_hash) VALUES(?1, ?2)"
                                       " ON CONFLICT(serial) DO UPDATE SET password_hash = excluded.password_hash",
                                       {serial, hash});
    if (!result.ok && error)
        *error = result.error;
    return result.ok;
}

CDatabase::Login CDatabase::CheckLogin(const std::string& serial, const std::string& password) {
    std::string hash;
    std::string confirmed;
    bool registered = false;
    {
        std::lock_guard lock(m_mutex);
        // With LEFT JOIN, a device without a registration row still returns a row with a NULL
        // second column. An unknown serial returns no rows and leaves hash empty.
        const auto result = m_storage->Run("SELECT d.password_hash, r.confirmed FROM devices d"
                                           " LEFT JOIN registrations r ON r.serial = d.serial WHERE d.serial = ?1",
                                           {serial});
        if (result.ok && !result.rows.empty()) {
            hash = Text(result.rows[0], 0);
            registered = result.rows[0].size() > 1 && result.rows[0][1].has_value();
            confirmed = Text(result.rows[0], 1);
        }
    }
    // Verified outside the lock: Argon2id takes its time on purpose. An unknown serial number costs the
    // same check.
    if (!CPasswordCheck::Instance().Verify(hash, password))
        return hash.empty() ? Login::Unknown : Login::WrongPassword;
    // Only reached after a successful password check. An unknown serial keeps hash empty, so its
    // failure is reported as Unknown rather than WrongPassword.
    if (!registered)
        return Login::NotRegistered;
    // confirmed is read as text, so only "1" counts as Ready.
    return confirmed == "1" ? Login::Ready : Login::Unconfirmed;
}

void CDatabase::SetNotify(const std::string& serial, bool notify) {
    std::lock_guard lock(m_mutex);
    // An unknown serial updates no row, and nothing is reported.
    m_storage->Run("UPDATE devices SET notify = ?2 WHERE serial = ?1", {serial, notify ? "1" : "0"});
}

std::optional<std::string> CDatabase::StoreRegistration(const std::string& serial, const Registration& r) {
    const std::string token = RandomToken();
    std::lock_guard lock(m_mutex);
    // A re-registration resets confirmed to 0 and stores a fresh token, so the old token no longer
    // matches and the user must confirm again.
    const auto result = m_storage->Run(
        "INSERT INTO registrations(serial, name, company, distributor, zip, address1, address2, phone, fax,"
        " email, lang, token, confirmed, updated) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, ?13)"
        " ON CONFLICT(serial) DO UPDATE SET name = excluded.name, company = excluded.company,"
        " distributor = excluded.distributor, zip = excluded.zip, address1 = excluded.address1,"
        " address2 = excluded.address2, phone = excluded.phone, fax = excluded.fax, email = excluded.email,"
        " lang = excluded.lang, token = excluded.token, confirmed = 0, updated = excluded.updated",
        {serial, r.name, r.company, r.distributor, r.zip, r.address1, r.address2, r.phone, r.fax, r.email, r.lang,
         token, std::to_string(Now())});
    if (!result.ok)
        return std::nullopt;
    return token;
}

bool CDatabase::ConfirmByToken(const std::string& token) {
    std::lock_guard lock(m_mutex);
    const auto result = m_storage->Run("UPDATE registrations SET confirmed = 1 WHERE token = ?1", {token});
    // False on a storage error or when no row carries that token.
    return result.ok && result.changed == 1;
}

bool CDatabase::ConfirmBySerial(const std::string& serial) {
    std::lock_guard lock(m_mutex);
    const auto result = m_storage->Run("UPDATE registrations SET confirmed = 1 WHERE serial = ?1", {serial});
    // False on a storage error or when the serial has no registration row.
    return result.ok && result.changed == 1;
}

std::string CDatabase::CreateSession(const std::string& serial, const std::vector<std::string>& list) {
    const std::string token = RandomToken();
    std::lock_guard lock(m_mutex);
    // Every new session first purges sessions older than two hours. The results of both statements
    // are ignored, so the token is returned even if the insert fails.
    m_storage->Run("DELETE FROM sessions WHERE created < ?1", {std::to_string(Now() - kSessionSeconds)});
    m_storage->Run("INSERT INTO sessions(token, serial, created, list) VALUES(?1, ?2, ?3, ?4)",
                   {token, serial, std::to_string(Now()), JoinLines(list)});
    return token;
}

std::optional<CDatabase::Session> CDatabase::FindSession(const std::string& token, bool withList) {
    std::lock_guard lock(m_mutex);
    // Without the list, '' is selected in its place, but length(list) still measures the stored
    // list, so listEnded stays correct either way.
    const auto result = m_storage->Run(
        withList ? "SELECT serial, list, logdir, length(list) FROM sessions WHERE token = ?1 AND created >= ?2"
                 : "SELECT serial, '', logdir, length(list) FROM sessions WHERE token = ?1 AND created >= ?2",
        {token, std::to_string(Now() - kSessionSeconds)});
    if (!result.ok || result.rows.empty())
        return std::nullopt;
    const IStorage::Row& row = result.rows[0];
    Session session;
    session.serial = Text(row, 0);
    std::istringstream lines(Text(row, 1));
    for (std::string line; std::getline(lines, line);)
        session.list.push_back(line);
    session.logDirectory = Text(row, 2);
    // True when the stored list is empty, either after EndSessionList or when the session was
    // created with an empty list.
    session.listEnded = Text(row, 3) == "0";
    return session;
}

void CDatabase::EndSessionList(const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_storage->Run("UPDATE sessions SET list = '' WHERE token = ?1", {token});
}

void CDatabase::SetSessionLogDirectory(const std::string& token, const std::string& directory) {
    std::lock_guard lock(m_mutex);
    m_storage->Run("UPDATE sessions SET logdir = ?2 WHERE token = ?1", {token, directory});
}
