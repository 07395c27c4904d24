#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

// An HTTP server on 127.0.0.1 and a random port that records every request and answers from a script.
class FakeUpdateServer {
public:
    struct Part {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string content;
    };
    struct Request {
        std::string method;
        std::string target; // as sent: a path, or an absolute URL when the request came through a proxy
        std::string contentType;
        std::string body; // empty for multipart requests, whose parts are in parts
        std::vector<Part> parts;
        std::string cookie;
        std::string userAgent;
    };
    struct Response {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool cutMidBody = false; // announce the whole body, send half of it, then close the connection
    };
    using Handler = std::function<Response(const Request&)>;

    FakeUpdateServer();
    ~FakeUpdateServer();

    int Port() const { return m_port; }
    std::string BaseUrl() const; // http://127.0.0.1:<port>/

    // Answers for requests whose path ends with pathSuffix, one per request in order; the last repeats.
    // A new script for the same suffix replaces the old one.
    void Respond(const std::string& pathSuffix, Response response);
    void Respond(const std::string& pathSuffix, std::vector<Response> responses);
    // Full control: called for every request; a scripted answer of Respond wins.
    void SetHandler(Handler handler);

    std::vector<Request> Requests() const;
    std::vector<Request> RequestsTo(const std::string& pathSuffix) const;

private:
    Response Answer(const Request& request);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::vector<std::pair<std::string, std::vector<Response>>> m_scripts;
    Handler m_handler;
};
