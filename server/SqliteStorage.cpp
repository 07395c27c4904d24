/*
 * Runs the shared SQL statements on one SQLite connection: each Run prepares its statement again,
 * binds every parameter as text and copies each column as text, with NULL becoming an empty
 * optional.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <memory>

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

} // namespace

CSqliteStorage::~CSqliteStorage() {
    sqlite3_close(m_db);
}

bool CSqliteStorage::Open(const std::string& path, std::string* error) {
    // sqlite3_open leaves a handle even when opening fails (unless memory ran out), so the message
    // can be read from it; the destructor closes it.
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        if (error)
            *error = sqlite3_errmsg(m_db);
        return false;
    }
    // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    // WAL lets readers go on while a writer commits; foreign keys must be turned on for each
    // connection.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON"}) {
        if (sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (error)
                *error = sqlite3_errmsg(m_db);
            return false;
        }
    }
    return true;
}

IStorage::Result CSqliteStorage::Run(const std::string& sql, const std::vector<std::string>& parameters) {
    Result result;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        result.error = sqlite3_errmsg(m_db);
        return result;
    }
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(raw);
    int index = 1;
    for (const std::string& parameter : parameters)
        sqlite3_bind_text(raw, index++, parameter.c_str(), static_cast<int>(parameter.size()), SQLITE_TRANSIENT);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        Row row;
        for (int column = 0; column < sqlite3_column_count(raw); ++column) {
            const auto* text = sqlite3_column_text(raw, column);
            if (sqlite3_column_type(raw, column) == SQLITE_NULL || text == nullptr)
                row.emplace_back();
            else
                row.emplace_back(reinterpret_cast<const char*>(text));
        }
        result.rows.push_back(std::move(row));
    }
    // Any final step result other than DONE, such as BUSY after the timeout or a constraint error,
    // fails the whole result, even when rows were read.
    result.ok = step == SQLITE_DONE;
    if (!result.ok)
        result.error = sqlite3_errmsg(m_db);
    result.changed = sqlite3_changes(m_db);
    return result;
}

bool CSqliteStorage::RunExclusively(const std::vector<std::string>& statements, std::string* error) {
    // SQLite's own write lock keeps a second process out while the transaction runs.
    std::vector<std::string> all = {"BEGIN IMMEDIATE"};
    all.insert(all.end(), statements.begin(), statements.end());
    all.push_back("COMMIT");
    for (const std::string& statement : all) {
        const Result result = Run(statement, {});
        if (!result.ok) {
            // Its own result is ignored; when BEGIN itself failed there is nothing to roll back.
            Run("ROLLBACK", {});
            if (error)
                *error = result.error;
            return false;
        }
    }
    return true;
}
