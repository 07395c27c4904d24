#pragma once

#include "server/Storage.h"

#include <map>

typedef struct pg_conn PGconn;

// State in a PostgreSQL server, shared by every server process that connects to it. One connection,
// whose statements are prepared once each and reused.
class CPostgresStorage : public IStorage {
public:
    ~CPostgresStorage() override;
    bool Open(const std::string& url, std::string* error);

    Result Run(const std::string& sql, const std::vector<std::string>& parameters) override;
    bool RunExclusively(const std::vector<std::string>& statements, std::string* error) override;

private:
    // Once: a broken connection is opened again, its prepared statements with it.
    bool Reconnect();

    PGconn* m_connection = nullptr;
    std::map<std::string, std::string> m_prepared; // SQL -> statement name
};
