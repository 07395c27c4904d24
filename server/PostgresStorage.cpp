/*
 * Runs the shared SQL statements against PostgreSQL over one libpq connection. Each distinct SQL
 * text is prepared once under a generated name and then executed with text parameters, and the
 * results are copied into rows of optional strings. A statement that fails on a broken connection
 * is retried once after a reset. Schema statements run in one transaction behind an advisory lock.
 */
#include "server/PostgresStorage.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <memory>

namespace {

struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, ResultClear>;

// "?1" becomes "$1": the statements are written once for both engines (they hold no "?" elsewhere).
std::string WithDollarParameters(const std::string& sql) {
    std::string converted = sql;
    // Only a "?" directly followed by a digit changes: "a = ?1 AND b = ?12" becomes "a = $1 AND b
    // = $12".
    for (std::size_t i = 0; i + 1 < converted.size(); ++i) {
        if (converted[i] == '?' && std::isdigit(static_cast<unsigned char>(converted[i + 1])))
            converted[i] = '$';
    }
    return converted;
}

// Any two processes that start at once create the schema one after the other.
constexpr char kSchemaLock[] = "SELECT pg_advisory_xact_lock(72715001)";

} // namespace

CPostgresStorage::~CPostgresStorage() {
    PQfinish(m_connection);
}

bool CPostgresStorage::Open(const std::string& url, std::string* error) {
    // PQconnectdb returns a connection object even when connecting fails; it stays in m_connection
    // and the destructor frees it.
    m_connection = PQconnectdb(url.c_str());
    if (PQstatus(m_connection) != CONNECTION_OK) {
        if (error)
            *error = PQerrorMessage(m_connection);
        return false;
    }
    // Hides notices below warnings; the result is cleared at once and its status is not checked.
    PgResult quiet(PQexec(m_connection, "SET client_min_messages = warning"));
    return true;
}

bool CPostgresStorage::Reconnect() {
    // A live connection means the statement itself failed, so nothing is retried.
    if (PQstatus(m_connection) == CONNECTION_OK)
        return false;
    PQreset(m_connection);
    // Prepared statements belong to the old server session, so each must be prepared again under a
    // fresh name.
    m_prepared.clear();
    return PQstatus(m_connection) == CONNECTION_OK;
}

IStorage::Result CPostgresStorage::Run(const std::string& sql, const std::vector<std::string>& parameters) {
    Result result;
    // At most two attempts, the second only after Reconnect succeeded.
    for (int attempt = 0; attempt < 2 && !result.ok; ++attempt) {
        auto prepared = m_prepared.find(sql);
        if (prepared == m_prepared.end()) {
            // Names run q1, q2 and so on, one per distinct SQL text; after a reconnect clears the
            // map they start again at q1.
            const std::string name = "q" + std::to_string(m_prepared.size() + 1);
            PgResult made(PQprepare(m_connection, name.c_str(), WithDollarParameters(sql).c_str(),
                                    static_cast<int>(parameters.size()), nullptr));
            if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) {
                result.error = PQerrorMessage(m_connection);
                if (Reconnect())
                    continue;
                return result;
            }
            prepared = m_prepared.emplace(sql, name).first;
        }
        std::vector<const char*> values;
        for (const std::string& parameter : parameters)
            values.push_back(parameter.c_str());
        PgResult answer(PQexecPrepared(m_connection, prepared->second.c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(answer.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            result.error = PQerrorMessage(m_connection);
            if (Reconnect())
                continue;
            return result;
        }
        result.ok = true;
        for (int row = 0; row < PQntuples(answer.get()); ++row) {
            Row values;
            for (int column = 0; column < PQnfields(answer.get()); ++column) {
                if (PQgetisnull(answer.get(), row, column))
                    values.emplace_back();
                else
                    values.emplace_back(PQgetvalue(answer.get(), row, column));
            }
            result.rows.push_back(std::move(values));
        }
        // PQcmdTuples gives the command tag's count as text, empty when the command has none,
        // which atoll turns into 0.
        result.changed = std::atoll(PQcmdTuples(answer.get()));
    }
    return result;
}

bool CPostgresStorage::RunExclusively(const std::vector<std::string>& statements, std::string* error) {
    // Fixed statements without parameters: nothing from outside goes into them.
    std::vector<std::string> all = {"BEGIN", kSchemaLock};
    all.insert(all.end(), statements.begin(), statements.end());
    all.push_back("COMMIT");
    for (const std::string& statement : all) {
        // The statements run one by one; the advisory transaction lock taken after BEGIN is held
        // until COMMIT or ROLLBACK, so a second process waits there.
        PgResult answer(PQexec(m_connection, statement.c_str()));
        const ExecStatusType status = PQresultStatus(answer.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (error)
                *error = PQerrorMessage(m_connection);
            PgResult rollback(PQexec(m_connection, "ROLLBACK"));
            return false;
        }
    }
    return true;
}
