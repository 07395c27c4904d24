#pragma once

#include "server/Catalog.h"
#include "server/DataFolder.h"
#include "server/Database.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The six scripts of the update server and the files they name, over plain HTTP.
class CUpdateServer {
public:
    // A certificate chain and its key (PEM files): the server speaks TLS only.
    struct Tls {
        std::string certificate;
        std::string key;
    };

    CUpdateServer(DataFolder data, CDatabase& database, std::optional<Tls> tls = std::nullopt);
    // False when the TLS certificate or key could not be loaded.
    bool IsValid() const;
    ~CUpdateServer();

    // Binds to host and port (0: any free port); returns the port, or -1.
    int Bind(const std::string& host, int port);
    // The address the answers name ("http://host:port/", or "https://" with TLS, unless set).
    void SetBaseUrl(const std::string& baseUrl) { m_baseUrl = baseUrl; }
    const std::string& BaseUrl() const { return m_baseUrl; }
    // Serves until Stop; safe to call Stop from another thread.
    void Listen();
    // From another thread: returns once Listen serves requests.
    void WaitUntilServing();
    void Stop();

private:
    void Update(const httplib::Request& request, httplib::Response& response);
    void Get(const httplib::Request& request, httplib::Response& response);
    void Register(const httplib::Request& request, httplib::Response& response);
    void Manual(const httplib::Request& request, httplib::Response& response);
    void LogSetDir(const httplib::Request& request, httplib::Response& response);
    void LogUpload(const httplib::Request& request, httplib::Response& response);
    void Confirm(const httplib::Request& request, httplib::Response& response);
    // The file (after head, if any) as the answer's body.
    void ServeFile(const std::filesystem::path& path, httplib::Response& response, const std::string& head = {});

    // The login's session, or an HTTP error status set on the response. The list only when asked for.
    std::optional<CDatabase::Session> RequireSession(const httplib::Request& request, httplib::Response& response,
                                                     std::string& token, bool withList = false);
    // The catalog as the data folder holds it now: read again only where files changed.
    std::shared_ptr<const CCatalog> CurrentCatalog(std::string* error);
    // A session's list, kept in memory after the first look (the database keeps it too).
    std::shared_ptr<const std::vector<std::string>> SessionList(const std::string& token);
    std::shared_ptr<const std::vector<std::string>> RememberSessionList(const std::string& token,
                                                                        std::vector<std::string> list);
    void ForgetSessionList(const std::string& token);
    int PublishedClientVersion() const;

    DataFolder m_data;
    CDatabase& m_database;
    std::unique_ptr<httplib::Server> m_server;
    std::string m_baseUrl;
    std::string m_host;
    int m_port = 0;
    bool m_tls = false;
    std::mutex m_stateMutex;
    std::mutex m_catalogMutex;
    std::shared_ptr<const CCatalog> m_catalog;
    std::mutex m_listsMutex;
    std::unordered_map<std::string, std::shared_ptr<const std::vector<std::string>>> m_sessionLists;
    bool m_listening = false;
    bool m_stopRequested = false;
    std::atomic<bool> m_listenEnded = false;
};
