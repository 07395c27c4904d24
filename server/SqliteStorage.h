#pragma once

#include "server/Storage.h"

struct sqlite3;

// The embedded default: one SQLite file in WAL mode, one connection.
class CSqliteStorage : public IStorage {
public:
    ~CSqliteStorage() override;
    bool Open(const std::string& path, std::string* error);

    Result Run(const std::string& sql, const std::vector<std::string>& parameters) override;
    bool RunExclusively(const std::vector<std::string>& statements, std::string* error) override;

private:
    sqlite3* m_db = nullptr;
};
