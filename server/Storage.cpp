/*
 * Picks the storage engine by the prefix of the connection string and opens it; nothing when
 * opening fails.
 */
#include "server/Storage.h"

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

std::unique_ptr<IStorage> OpenStorage(const std::string& url, std::string* error) {
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        auto storage = std::make_unique<CPostgresStorage>();
        return storage->Open(url, error) ? std::move(storage) : nullptr;
    }
    auto storage = std::make_unique<CSqliteStorage>();
    // "sqlite:data.db" becomes "data.db"; any other string is the path unchanged.
    const std::string path = url.starts_with("sqlite:") ? url.substr(7) : url;
    return storage->Open(path, error) ? std::move(storage) : nullptr;
}
