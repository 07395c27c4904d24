/*
 * Serves devices over HTTP or HTTPS. A device logs in through update.php with its serial number
 * and password, and unless refused gets a session cookie whose token, kept in the database,
 * carries the file list of its answer. Later requests present that cookie: get.php streams catalog
 * files by their position in that list, register.php stores the owner's registration, and
 * logsetdir.php and logupload.php store logs below the device's folder. Session lists are cached
 * in memory in front of the database, the catalog is reloaded at each login but shared while
 * unchanged, and files are streamed in blocks.
 */
#include "server/UpdateServer.h"

#include "server/PasswordCheck.h"
#include "server/SafeName.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <unistd.h>

#include <cerrno>

namespace {

// Caps every request body, log uploads included; the HTTP library refuses larger requests.
constexpr std::size_t kMaxRequestBytes = 32 * 1024 * 1024;
constexpr std::size_t kKeepAliveRequests = 100000;
constexpr std::size_t kMaxCachedLists = 10000;
// The size of the stack buffer each content-provider call fills, so a download never holds more
// than this in memory at a time.
constexpr std::size_t kFileBlock = 64 * 1024;
constexpr int kMaxLogCopies = 9999;
constexpr std::size_t kThreads = 32;
const char kSessionCookie[] = "qsession";
const char kAlivePath[] = "/alive";

std::mutex g_logMutex;

// The lock keeps lines from concurrent handler threads whole; the flush shows each line at once
// when output goes to a pipe or file.
void Log(const std::string& line) {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", std::localtime(&now));
    std::lock_guard lock(g_logMutex);
    std::printf("[%s] %s\n", stamp, line.c_str());
    std::fflush(stdout);
}

void Text(httplib::Response& response, const std::string& body, int status = 200) {
    response.status = status;
    response.set_content(body, "text/plain");
}

// A match counts only at the header's start or after a space or semicolon, so a cookie whose name
// merely ends in the session name is skipped; "a=1; qsession=abc" gives "abc", the value running
// to the end when no semicolon follows; no match gives an empty string.
std::string SessionToken(const httplib::Request& request) {
    const std::string cookies = request.get_header_value("Cookie");
    const std::string key = std::string(kSessionCookie) + "=";
    std::size_t at = 0;
    while ((at = cookies.find(key, at)) != std::string::npos) {
        if (at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';') {
            const std::size_t start = at + key.size();
            return cookies.substr(start, cookies.find(';', start) - start);
        }
        at += key.size();
    }
    return {};
}

// A registration value: hex of its UTF-8 bytes ending in the zero byte.
std::optional<std::string> HexValue(const httplib::Request& request, const char* field) {
    if (!request.has_param(field))
        return std::nullopt;
    const std::string hex = request.get_param_value(field);
    // Needs an even length of at least 2 ending in "00": "414200" decodes to "AB", and "00" alone
    // to an empty string.
    if (hex.size() < 2 || hex.size() % 2 != 0 || hex.compare(hex.size() - 2, 2, "00") != 0)
        return std::nullopt;
    std::string bytes;
    // Stops before the final pair, the terminating zero; an earlier zero byte or a non-hex digit
    // rejects the whole value.
    for (std::size_t i = 0; i + 2 < hex.size(); i += 2) {
        const int high =
            std::isxdigit(static_cast<unsigned char>(hex[i])) ? std::stoi(hex.substr(i, 1), nullptr, 16) : -1;
        const int low =
            std::isxdigit(static_cast<unsigned char>(hex[i + 1])) ? std::stoi(hex.substr(i + 1, 1), nullptr, 16) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0')
            return std::nullopt;
        bytes += byte;
    }
    return bytes;
}

// Stores the content under the name, or when a file of that name exists already under the first free
// "<stem>-<n><extension>": a stored log is never replaced. The name it got, once the whole file is
// on disk; nothing when it could not be stored.
std::optional<std::string> StoreNew(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& content) {
    // The content is written in full under a hidden temporary name first, so no partial file ever
    // appears under a log name.
    const std::filesystem::path temporary = folder / (".part-" + std::to_string(std::random_device{}()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // A file that could not be opened or written also fails the flush; the partial temporary
        // file is removed.
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return std::nullopt;
        }
    }
    const std::filesystem::path plain(name);
    std::optional<std::string> stored;
    for (int n = 0; n <= kMaxLogCopies && !stored; ++n) {
        // n = 0 tries the name itself; after that "trip.log" becomes "trip-1.log", "trip-2.log"
        // and so on.
        const std::string candidate =
            n == 0 ? name : plain.stem().string() + "-" + std::to_string(n) + plain.extension().string();
        // A hard link fails when the name exists: no check-then-write race with another upload.
        if (::link(temporary.c_str(), (folder / candidate).c_str()) == 0)
            stored = candidate;
        else if (errno != EEXIST)
            break;
    }
    ::unlink(temporary.c_str());
    // The content stays under the linked name after the temporary name is removed; nothing when
    // every candidate exists or a link failed for another reason.
    return stored;
}

} // namespace

// With TLS settings the server is built as HTTPS from the certificate and key files; m_tls later
// picks the base URL's scheme and the client WaitUntilServing uses.
CUpdateServer::CUpdateServer(DataFolder data, CDatabase& database, std::optional<Tls> tls)
    : m_data(std::move(data)), m_database(database),
      m_server(tls ? std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str())
                   : std::make_unique<httplib::Server>()),
      m_tls(tls.has_value()) {
    // More threads than cores: a connection holds its thread while it idles between requests. On an
    // open network the server runs behind nginx (server/nginx), which holds idle and slow clients.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    m_server->set_payload_max_length(kMaxRequestBytes);
    // Headers and body leave at once (no wait for the client's delayed ACK), and a client keeps its
    // connection for a whole update.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(kKeepAliveRequests);
    m_server->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        if (request.path == kAlivePath)
            return; // the server's own start-up check
        Log(request.remote_addr + " " + request.method + " " + request.path + " " + std::to_string(response.status));
    });
    // Turns a member function pointer into a handler that calls it on this server, so every route
    // below has the same signature.
    auto bind = [this](void (CUpdateServer::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& request, httplib::Response& response) {
            (this->*handler)(request, response);
        };
    };
    m_server->Post("/script/update.php", bind(&CUpdateServer::Update));
    m_server->Post("/script/get.php", bind(&CUpdateServer::Get));
    m_server->Post("/script/register.php", bind(&CUpdateServer::Register));
    m_server->Post("/script/manual.php", bind(&CUpdateServer::Manual));
    m_server->Post("/script/logsetdir.php", bind(&CUpdateServer::LogSetDir));
    m_server->Post("/script/logupload.php", bind(&CUpdateServer::LogUpload));
    m_server->Get("/confirm", bind(&CUpdateServer::Confirm));
    m_server->Get(kAlivePath, [](const httplib::Request&, httplib::Response& response) { Text(response, "OK"); });
    m_server->Get("/files/client/quelmar", [this](const httplib::Request&, httplib::Response& response) {
        ServeFile(m_data.ClientFile(), response);
    });
    // The pattern already excludes slashes; IsSafeName also refuses "..", backslashes, colons and
    // control characters before the name reaches the file system.
    m_server->Get(R"(/files/manuals/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1];
        if (!IsSafeName(name))
            return Text(response, "not found", 404);
        ServeFile(m_data.Manuals() / name, response);
    });
}

CUpdateServer::~CUpdateServer() = default;

bool CUpdateServer::IsValid() const {
    return m_server->is_valid();
}

int CUpdateServer::Bind(const std::string& host, int port) {
    // Port 0 lets the system choose a free port, which is returned; a failed bind to a fixed port
    // gives -1.
    const int bound = port == 0 ? m_server->bind_to_any_port(host) : (m_server->bind_to_port(host, port) ? port : -1);
    m_host = host == "0.0.0.0" ? "127.0.0.1" : host;
    m_port = bound;
    // Only the first successful bind sets the base URL, which the client update, manual and
    // confirmation answers put before their paths.
    if (bound > 0 && m_baseUrl.empty())
        m_baseUrl = (m_tls ? "https://" : "http://") + host + ":" + std::to_string(bound) + "/";
    return bound;
}

void CUpdateServer::Listen() {
    CPasswordCheck::Instance(); // makes the stand-in hash before the first login waits for it
    std::string error;
    // A catalog that fails to load is only logged: the server still listens, and each login tries
    // again.
    if (!CurrentCatalog(&error)) // read once before the first login needs it
        Log("catalog: " + error);
    m_server->listen_after_bind();
}

void CUpdateServer::WaitUntilServing() {
    // Answered once, the loop certainly runs (a stop before that could be missed by it). Its own
    // address: the certificate need not be checked.
    if (m_tls) {
        httplib::SSLClient client(m_host, m_port);
        client.enable_server_certificate_verification(false);
        client.set_connection_timeout(5);
        client.Get(kAlivePath);
    } else {
        httplib::Client client(m_host, m_port);
        client.set_connection_timeout(5);
        client.Get(kAlivePath);
    }
}

void CUpdateServer::Stop() {
    m_server->stop();
}

int CUpdateServer::PublishedClientVersion() const {
    std::ifstream file(m_data.ClientVersion());
    int version = 0;
    // 0 when the version file is missing, does not start with a number, or the client file is
    // absent; Update offers the client only when this is greater than the device's version.
    if (!(file >> version) || !std::filesystem::exists(m_data.ClientFile()))
        return 0;
    return version;
}

std::shared_ptr<const CCatalog> CUpdateServer::CurrentCatalog(std::string* error) {
    std::lock_guard lock(m_catalogMutex);
    auto fresh = std::make_shared<CCatalog>();
    if (!fresh->Load(m_data.Catalog(), m_data.Manifest(), error, m_catalog.get()))
        return nullptr;
    // An unchanged catalog keeps the existing object, so all callers share one copy; a failed load
    // returns nothing rather than the older catalog.
    if (!m_catalog || !fresh->SameAs(*m_catalog))
        m_catalog = std::move(fresh);
    return m_catalog;
}

std::shared_ptr<const std::vector<std::string>> CUpdateServer::SessionList(const std::string& token) {
    {
        std::lock_guard lock(m_listsMutex);
        if (const auto found = m_sessionLists.find(token); found != m_sessionLists.end())
            return found->second;
    }
    // The database is queried without the cache lock held; an unknown or expired token yields an
    // empty list, which is cached like any other.
    const auto session = m_database.FindSession(token, true);
    return RememberSessionList(token, session ? session->list : std::vector<std::string>());
}

std::shared_ptr<const std::vector<std::string>> CUpdateServer::RememberSessionList(const std::string& token,
                                                                                   std::vector<std::string> list) {
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(list));
    std::lock_guard lock(m_listsMutex);
    // At kMaxCachedLists entries the whole cache is emptied before the new list goes in, so it
    // never holds more than that many.
    if (m_sessionLists.size() >= kMaxCachedLists)
        m_sessionLists.clear(); // the database still has them
    m_sessionLists[token] = shared;
    return shared;
}

void CUpdateServer::ForgetSessionList(const std::string& token) {
    std::lock_guard lock(m_listsMutex);
    m_sessionLists.erase(token);
}

std::optional<CDatabase::Session> CUpdateServer::RequireSession(const httplib::Request& request,
                                                                httplib::Response& response, std::string& token,
                                                                bool withList) {
    // token is an out-parameter, so the handler can end the list or set the log folder of the same
    // session.
    token = SessionToken(request);
    auto session = token.empty() ? std::nullopt : m_database.FindSession(token, withList);
    // 403 when there is no cookie or no valid session for it; the handler then returns at once.
    if (!session)
        Text(response, "login first", 403);
    return session;
}

void CUpdateServer::Update(const httplib::Request& request, httplib::Response& response) {
    const std::string serial = request.get_param_value("serial");
    const std::string version = request.get_param_value("clientversion");
    const CDatabase::Login login = m_database.CheckLogin(serial, request.get_param_value("pwd"));
    std::string answer;
    std::vector<std::string> list;
    // Unknown serial numbers and wrong passwords get the same answer, so the text does not tell
    // which serial numbers exist.
    switch (login) {
    case CDatabase::Login::Unknown:
    case CDatabase::Login::WrongPassword:
        answer = "I refused";
        break;
    case CDatabase::Login::NotRegistered:
        answer = "U registration required";
        break;
    case CDatabase::Login::Unconfirmed:
        answer = "P registration not confirmed";
        break;
    case CDatabase::Login::Ready: {
        // Stored only for a ready device: "1" turns notification on, anything else or a missing
        // field turns it off.
        m_database.SetNotify(serial, request.get_param_value("notify") == "1");
        const int published = PublishedClientVersion();
        int sent = 0;
        // A missing or non-numeric client version leaves sent at 0, so any published version above
        // 0 is offered.
        try {
            sent = std::stoi(version);
        } catch (...) {
        }
        // A pending client update answers instead of the file list, and the session then gets an
        // empty list.
        if (published > sent) {
            answer = "Client Update: " + m_baseUrl + "files/client/quelmar";
            break;
        }
        std::string error;
        const auto catalog = CurrentCatalog(&error);
        if (!catalog) {
            Log("catalog: " + error);
            return Text(response, "catalog unavailable", 500);
        }
        answer = catalog->ListAnswer();
        // Names keep the catalog's order, so position n in get.php means the n-th file of this
        // answer.
        for (const auto& file : catalog->Files())
            list.push_back(file.name);
        break;
    }
    }
    // Every login that was not refused gets a session, one still needing registration or
    // confirmation too: its list is empty, but register.php can use it.
    if (login != CDatabase::Login::Unknown && login != CDatabase::Login::WrongPassword) {
        const std::string token = m_database.CreateSession(serial, list);
        RememberSessionList(token, std::move(list));
        response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly");
    }
    // Serial and version appear only when they pass IsSafeSerial, otherwise as "?"; a list answer
    // (starting with L) is logged as its first letter and a file count, other answers by their
    // first 40 characters.
    Log("update.php serial=" + (IsSafeSerial(serial) ? serial : "?") + " clientversion=" +
        (IsSafeSerial(version) ? version : "?") + " -> " + answer.substr(0, answer[0] == 'L' ? 1 : 40) +
        (answer[0] == 'L' ? " (" + std::to_string((answer.size() - 4) / 284) + " files)" : ""));
    response.set_content(answer, "application/octet-stream");
}

void CUpdateServer::Get(const httplib::Request& request, httplib::Response& response) {
    std::string token;
    const auto session = RequireSession(request, response, token);
    if (!session)
        return;
    const std::string field = request.get_param_value("f");
    // f=-1 marks the list ended in the database, where other server processes see it, and drops
    // this process's cached copy.
    if (field == "-1") {
        m_database.EndSessionList(token);
        ForgetSessionList(token);
        Log("get.php serial=" + session->serial + " f=-1 (end of list)");
        return Text(response, "");
    }
    std::size_t position = 0;
    try {
        std::size_t used = 0;
        // The whole field must be a number, so "12a" is refused; negative values other than "-1"
        // wrap to huge positions that fail the size check below.
        position = std::stoul(field, &used);
        if (used != field.size())
            throw std::invalid_argument(field);
    } catch (...) {
        return Text(response, "bad position", 400);
    }
    // The list in memory, unless the session's list was ended meanwhile (by any server process).
    const auto list = SessionList(token);
    // listEnded comes from the database, so a list ended by another process is refused even while
    // this process still caches it.
    if (session->listEnded || position >= list->size())
        return Text(response, "no such position", 404);
    std::string name = (*list)[position];
    // Catalog names separate folders with backslashes; forward slashes make them subfolders of the
    // catalog.
    std::replace(name.begin(), name.end(), '\\', '/');
    Log("get.php serial=" + session->serial + " f=" + field + " " + (*list)[position]);
    ServeFile(m_data.Catalog() / name, response, "BF");
}

void CUpdateServer::Register(const httplib::Request& request, httplib::Response& response) {
    std::string token;
    const auto session = RequireSession(request, response, token);
    if (!session)
        return;
    CDatabase::Registration registration;
    // The eight required fields: each must decode and be non-empty, and the first that is not
    // answers "Incomplete" with status 200.
    const std::pair<const char*, std::string*> fields[] = {
        {"name", &registration.name},
        {"company", &registration.company},
        {"distributor", &registration.distributor},
        {"address1", &registration.address1},
        {"address2", &registration.address2},
        {"phone", &registration.phone},
        {"fax", &registration.fax},
        {"email", &registration.email},
    };
    for (const auto& [name, value] : fields) {
        const auto decoded = HexValue(request, name);
        if (!decoded || decoded->empty())
            return Text(response, "Incomplete");
        *value = *decoded;
    }
    const auto zip = HexValue(request, "zip"); // the one field that may be empty
    if (!zip)
        return Text(response, "Incomplete");
    registration.zip = zip.value_or("");
    // The language is stored as sent, not hex-decoded; without it "ja" is stored.
    registration.lang = request.has_param("lang") ? request.get_param_value("lang") : "ja";
    const auto confirmation = m_database.StoreRegistration(session->serial, registration);
    if (!confirmation)
        return Text(response, "Not stored", 500);
    Log("register.php serial=" + session->serial + ": confirmation link (as mailed to the owner): " + m_baseUrl +
        "confirm?token=" + *confirmation);
    Text(response, " Done");
}

void CUpdateServer::Confirm(const httplib::Request& request, httplib::Response& response) {
    // The token comes from the query string; 404 when ConfirmByToken finds nothing to confirm.
    if (m_database.ConfirmByToken(request.get_param_value("token"))) {
        Log("registration confirmed");
        return Text(response, "Your registration is confirmed. You can update your device now.\n");
    }
    Text(response, "Unknown or used confirmation link.\n", 404);
}

void CUpdateServer::Manual(const httplib::Request& request, httplib::Response& response) {
    const CDatabase::Login login =
        m_database.CheckLogin(request.get_param_value("serial"), request.get_param_value("pwd"));
    // Only a refused login stops it: devices still needing registration or confirmation get the
    // manual too.
    if (login == CDatabase::Login::Unknown || login == CDatabase::Login::WrongPassword)
        return Text(response, "I refused");
    std::string name = "manual_en.pdf";
    // Without manual_en.pdf the first .pdf the directory listing yields is offered; with none the
    // default name is still sent, and its download answers 404.
    if (!std::filesystem::exists(m_data.Manuals() / name)) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_data.Manuals(), error)) {
            if (entry.path().extension() == ".pdf") {
                name = entry.path().filename().string();
                break;
            }
        }
    }
    Text(response, "PDF AT: " + m_baseUrl + "files/manuals/" + name);
}

void CUpdateServer::LogSetDir(const httplib::Request& request, httplib::Response& response) {
    std::string token;
    const auto session = RequireSession(request, response, token);
    if (!session)
        return;
    const auto folder = SafeRelativeFolder(request.get_param_value("dir"));
    if (!folder)
        return Text(response, "bad folder", 400);
    // Later uploads of this session go below this folder inside the device's log folder.
    m_database.SetSessionLogDirectory(token, *folder);
    Log("logsetdir.php serial=" + session->serial + " dir=" + *folder);
    Text(response, "OK");
}

void CUpdateServer::LogUpload(const httplib::Request& request, httplib::Response& response) {
    std::string token;
    const auto session = RequireSession(request, response, token);
    if (!session)
        return;
    if (!request.has_file("file"))
        return Text(response, "no file", 400);
    const httplib::MultipartFormData file = request.get_file_value("file");
    // The serial number becomes a folder name, so it is checked as well; an optional name part
    // must equal the file's own name.
    if (!IsSafeName(file.filename) || !IsSafeSerial(session->serial) ||
        (request.has_file("name") && request.get_file_value("name").content != file.filename))
        return Text(response, "bad name", 400);
    std::filesystem::path folder = m_data.Logs() / session->serial;
    if (!session->logDirectory.empty())
        folder /= session->logDirectory;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that could not be created is answered like a failed store.
    const auto stored = error ? std::nullopt : StoreNew(folder, file.filename, file.content);
    if (!stored)
        return Text(response, "not stored", 500);
    Log("logupload.php serial=" + session->serial + " stored " +
        (session->logDirectory.empty() ? "" : session->logDirectory + "/") + *stored);
    Text(response, "OK");
}

void CUpdateServer::ServeFile(const std::filesystem::path& path, httplib::Response& response, const std::string& head) {
    // Sent block by block from the file: memory stays flat however large the file and however many
    // fetch it.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    std::error_code error;
    // The size is taken once; total, head included, is announced as the content length.
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (!*file || error)
        return Text(response, "not found", 404);
    const char* type = path.extension() == ".pdf" ? "application/pdf" : "application/octet-stream";
    const std::uint64_t total = head.size() + size;
    response.set_content_provider(total, type, [file, head, total](size_t offset, size_t, httplib::DataSink& sink) {
        char block[kFileBlock];
        // While offset is still inside the head, the rest of the head goes to the start of the
        // buffer.
        std::size_t count = offset < head.size() ? head.copy(block, head.size() - offset, offset) : 0;
        // Never more than announced, whatever the file does meanwhile; a file that shrank ends the answer.
        const std::uint64_t room = std::min<std::uint64_t>(sizeof block - count, total - offset - count);
        // Reading continues where the stream stopped, so calls must come in order; head "BF" with
        // a 100000-byte file gives total 100002, the first call sending 2 + 65534 bytes and the
        // second the remaining 34466.
        file->read(block + count, static_cast<std::streamsize>(room));
        count += static_cast<std::size_t>(file->gcount());
        // False ends the answer: nothing was read, or the write to the client failed.
        return count > 0 && sink.write(block, count);
    });
}
