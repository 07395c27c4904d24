#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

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
    // How a misbehaving server delivers an answer. A stalled answer stays stalled until the server ends.
    enum class Delivery {
        Whole,
        CutWithLength,    // announce the whole body, send half of it, then close the connection
        CutWithoutLength, // no length: send half of the body, then close the connection
        StallBeforeAnswer,
        StallMidBody, // announce the whole body, send half of it, then nothing more
        Endless,      // no length: the body, then the same bytes again without end
    };
    struct Response {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        Delivery delivery = Delivery::Whole;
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
    void Deliver(const Response& answer, httplib::Response& out);
    bool Ending();
    void WaitForRelease();

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::vector<std::pair<std::string, std::vector<Response>>> m_scripts;
    Handler m_handler;
    std::condition_variable m_releaseStalls;
    bool m_ending = false;
};

// A server that takes connections and never reads or answers: the kernel completes the handshake and
// the request waits in the socket's queue.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    std::string BaseUrl() const;

private:
    int m_socket = -1;
    int m_port = 0;
};
