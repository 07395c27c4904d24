/*
 * Runs an httplib server on its own thread: each request becomes a Request record, Answer picks a
 * Response from the per-suffix scripts or the handler, and Deliver writes it out in its Delivery
 * mode. The recorded requests, the scripts, the handler and the ending flag all share m_mutex. The
 * constructor returns only after the listen loop has answered a readiness request. The destructor
 * sets the ending flag and wakes stalled deliveries before it stops the server and joins its
 * thread, so no handler is left waiting. SilentServer binds and listens but has no accept call.
 */
#include "tests/support/FakeUpdateServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Path of the constructor's readiness probe; requests to it return before being recorded or
// matched against scripts.
const char kReadyPath[] = "/fake-server-ready";

// An empty suffix always matches, since a zero-length compare at the end is equal.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

FakeUpdateServer::FakeUpdateServer() : m_server(std::make_unique<httplib::Server>()) {
    // One handler serves both methods. Multipart bodies arrive as one header callback per part
    // followed by its content chunks, so each chunk is appended to the part opened most recently.
    auto serve = [this](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& reader) {
        if (in.path == kReadyPath)
            return;
        Request request;
        request.method = in.method;
        request.target = in.target;
        request.contentType = in.get_header_value("Content-Type");
        request.cookie = in.get_header_value("Cookie");
        request.userAgent = in.get_header_value("User-Agent");
        if (in.is_multipart_form_data()) {
            reader(
                [&](const httplib::MultipartFormData& header) {
                    request.parts.push_back({header.name, header.filename, header.content_type, {}});
                    return true;
                },
                [&](const char* data, size_t length) {
                    request.parts.back().content.append(data, length);
                    return true;
                });
        } else {
            reader([&](const char* data, size_t length) {
                request.body.append(data, length);
                return true;
            });
        }
        // Deliver may block this server thread: StallBeforeAnswer waits here until the destructor
        // releases it.
        Deliver(Answer(request), out);
    };
    m_server->Post(".*", serve);
    // GET carries no body, so the reader is a stub that feeds no data, and the record's body and
    // parts stay empty.
    m_server->Get(".*", [serve](const httplib::Request& in, httplib::Response& out) {
        serve(in, out,
              httplib::ContentReader([](httplib::ContentReceiver) { return true; },
                                     [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return true; }));
    });
    // The kernel picks the loopback port before the thread starts, so m_port is known when the
    // constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop before the loop runs can be missed by it: wait until one request was answered.
    httplib::Client(std::string("127.0.0.1"), m_port).Get(kReadyPath);
}

FakeUpdateServer::~FakeUpdateServer() {
    {
        // Setting the flag under the lock lets WaitForRelease's predicate see it. The notify that
        // follows wakes every stalled delivery, so stop can then end the loop.
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_releaseStalls.notify_all();
    m_server->stop();
    m_thread.join();
}

void FakeUpdateServer::WaitForRelease() {
    std::unique_lock lock(m_mutex);
    // The predicate covers spurious wakeups and also a stall that starts after notify_all: with
    // m_ending already true it returns at once.
    m_releaseStalls.wait(lock, [this] { return m_ending; });
}

bool FakeUpdateServer::Ending() {
    std::lock_guard lock(m_mutex);
    return m_ending;
}

void FakeUpdateServer::Deliver(const Response& answer, httplib::Response& out) {
    out.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        out.set_header(name, value);
    // Shared so that the provider lambdas, which run after Deliver returns, still own the bytes.
    // half rounds down: a 10-byte body sends 5.
    auto body = std::make_shared<std::string>(answer.body);
    const size_t half = body->size() / 2;
    const char* type = "application/octet-stream";
    switch (answer.delivery) {
    case Delivery::Whole:
        out.set_content(answer.body, "text/html");
        break;
    case Delivery::CutWithLength:
    case Delivery::StallMidBody:
        // Announces the full size as the length. The call at offset 0 writes half and returns
        // true; any later call returns false, so the response ends short. StallMidBody first waits
        // in WaitForRelease, so the client sees half the body and then silence until the server
        // ends.
        out.set_content_provider(body->size(), type,
                                 [this, body, half, answer](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) {
                                         if (answer.delivery == Delivery::StallMidBody)
                                             WaitForRelease();
                                         return false; // the rest never comes: the connection closes
                                     }
                                     sink.write(body->data(), half);
                                     return true;
                                 });
        break;
    case Delivery::CutWithoutLength:
        // With no length, the end of the connection ends the body: the provider's refusal closes it.
        out.set_header("Connection", "close");
        out.set_content_provider(type, [body, half](size_t offset, httplib::DataSink& sink) {
            // Writes half only on the first call (offset 0); any later call, or a failed write,
            // returns false.
            return offset == 0 && sink.write(body->data(), half);
        });
        break;
    case Delivery::StallBeforeAnswer:
        // No content is set, so the answer goes out only after the release, with the status and
        // headers set above.
        WaitForRelease();
        break;
    case Delivery::Endless:
        // Sends the whole body again on each call until the server is ending or a write fails.
        out.set_content_provider(type, [this, body](size_t, httplib::DataSink& sink) {
            return !Ending() && sink.write(body->data(), body->size());
        });
        break;
    }
}

std::string FakeUpdateServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void FakeUpdateServer::Respond(const std::string& pathSuffix, Response response) {
    // A one-entry script, so this response repeats for every matching request.
    Respond(pathSuffix, std::vector<Response>{std::move(response)});
}

void FakeUpdateServer::Respond(const std::string& pathSuffix, std::vector<Response> responses) {
    std::lock_guard lock(m_mutex);
    // Dropping the old entry keeps one script per suffix. The new script goes to the end, so when
    // suffixes overlap, older scripts are checked first.
    std::erase_if(m_scripts, [&](const auto& script) { return script.first == pathSuffix; });
    m_scripts.emplace_back(pathSuffix, std::move(responses));
}

void FakeUpdateServer::SetHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

FakeUpdateServer::Response FakeUpdateServer::Answer(const Request& request) {
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        // The query is cut off before matching: "/a/check?v=2" compares as "/a/check". An absolute
        // proxy URL still ends in its path, so suffixes match it too.
        const std::string path = request.target.substr(0, request.target.find('?'));
        // The first matching suffix that still has responses wins. Its front is taken, and the
        // last one is never erased, so a script of A, B answers A, B, B, and so on.
        for (auto& [suffix, responses] : m_scripts) {
            if (!EndsWith(path, suffix) || responses.empty())
                continue;
            Response answer = responses.front();
            if (responses.size() > 1)
                responses.erase(responses.begin());
            return answer;
        }
        handler = m_handler;
    }
    // The handler is copied and called outside the lock, so it may call Requests or Respond. With
    // neither a script nor a handler, the answer is a default Response: 200 with an empty body.
    return handler ? handler(request) : Response{};
}

std::vector<FakeUpdateServer::Request> FakeUpdateServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<FakeUpdateServer::Request> FakeUpdateServer::RequestsTo(const std::string& pathSuffix) const {
    std::vector<Request> matching;
    // Filters a copy taken by Requests, so the lock is not held during the loop.
    for (const Request& request : Requests()) {
        if (EndsWith(request.target.substr(0, request.target.find('?')), pathSuffix))
            matching.push_back(request);
    }
    return matching;
}

SilentServer::SilentServer() {
    // The port stays zero in the bind, so the kernel chooses one and getsockname reads it back; if
    // any step fails, m_port stays 0.
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Nothing ever accepts, so connections wait in the backlog of 16 and no request is read.
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_socket, 16) == 0 &&
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
    ::close(m_socket);
}

std::string SilentServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}
