#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the server's state lives: one SQL database, reached through prepared statements only. The
// statements are written once, with numbered parameters (?1, ?2...) and the SQL both engines share;
// each implementation runs them in its own way.
class IStorage {
public:
    using Row = std::vector<std::optional<std::string>>; // text values, nothing for NULL
    struct Result {
        bool ok = false;
        std::vector<Row> rows;
        long long changed = 0; // rows an INSERT, UPDATE or DELETE changed
        std::string error;
    };

    virtual ~IStorage() = default;
    // Runs one statement with text parameters (the engine converts them to the columns' types).
    virtual Result Run(const std::string& sql, const std::vector<std::string>& parameters = {}) = 0;
    // Runs statements that only one process at a time may run (the schema at start).
    virtual bool RunExclusively(const std::vector<std::string>& statements, std::string* error) = 0;
};

// "postgresql://..." or "postgres://..." (libpq's connection URI): PostgreSQL; anything else is the
// path of an SQLite file (a "sqlite:" prefix is allowed). Nothing, with a reason, when it cannot open.
std::unique_ptr<IStorage> OpenStorage(const std::string& url, std::string* error);
