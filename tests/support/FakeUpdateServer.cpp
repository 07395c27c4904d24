#include "tests/support/FakeUpdateServer.h"

#include <httplib.h>

namespace {

const char kReadyPath[] = "/fake-server-ready";

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

FakeUpdateServer::FakeUpdateServer() : m_server(std::make_unique<httplib::Server>()) {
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
        const Response answer = Answer(request);
        out.status = answer.status;
        for (const auto& [name, value] : answer.headers)
            out.set_header(name, value);
        if (answer.cutMidBody) {
            auto body = std::make_shared<std::string>(answer.body);
            out.set_content_provider(body->size(), "application/octet-stream",
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0)
                                             return false; // the rest never comes: the connection closes
                                         sink.write(body->data(), body->size() / 2);
                                         return true;
                                     });
        } else {
            out.set_content(answer.body, "text/html");
        }
    };
    m_server->Post(".*", serve);
    m_server->Get(".*", [serve](const httplib::Request& in, httplib::Response& out) {
        serve(in, out,
              httplib::ContentReader([](httplib::ContentReceiver) { return true; },
                                     [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return true; }));
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop before the loop runs can be missed by it: wait until one request was answered.
    httplib::Client(std::string("127.0.0.1"), m_port).Get(kReadyPath);
}

FakeUpdateServer::~FakeUpdateServer() {
    m_server->stop();
    m_thread.join();
}

std::string FakeUpdateServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void FakeUpdateServer::Respond(const std::string& pathSuffix, Response response) {
    Respond(pathSuffix, std::vector<Response>{std::move(response)});
}

void FakeUpdateServer::Respond(const std::string& pathSuffix, std::vector<Response> responses) {
    std::lock_guard lock(m_mutex);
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
        const std::string path = request.target.substr(0, request.target.find('?'));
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
    return handler ? handler(request) : Response{};
}

std::vector<FakeUpdateServer::Request> FakeUpdateServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<FakeUpdateServer::Request> FakeUpdateServer::RequestsTo(const std::string& pathSuffix) const {
    std::vector<Request> matching;
    for (const Request& request : Requests()) {
        if (EndsWith(request.target.substr(0, request.target.find('?')), pathSuffix))
            matching.push_back(request);
    }
    return matching;
}
