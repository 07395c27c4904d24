/*
 * A loopback HTTP server, run on its own thread inside the benchmark, that plays the update
 * server. It stores no file content: each file is one 64 KiB pseudo-random block, made from the
 * file's seed and repeated, so a 1 GiB file takes 64 KiB of memory, and WriteContent writes the
 * same bytes to disk. The constructor computes each file's MD5, builds the update.php answer from
 * fixed 284-byte entries, registers the handlers, binds a free port and returns only once the
 * server runs. The destructor stops and joins it. A set m_client turns the update.php answer into
 * a client update.
 */
#include "bench/StubServer.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <cstring>
#include <fstream>

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// A 32-bit xorshift (shifts 13, 17, 5) whose low byte is each output byte; the same seed always
// gives the same block.
std::shared_ptr<const std::string> Block(unsigned seed) {
    auto block = std::make_shared<std::string>(kBlock, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : *block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return block;
}

std::string Digest(const StubServer::File& file) {
    const auto block = Block(file.seed);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    // Whole blocks, then a short last one, exactly as they are written or served; 100,000 bytes
    // are 65,536 plus 34,464.
    for (std::uint64_t done = 0; done < file.size; done += kBlock)
        EVP_DigestUpdate(context, block->data(), std::min<std::uint64_t>(kBlock, file.size - done));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    // The 16 raw MD5 bytes, not hex.
    return std::string(reinterpret_cast<char*>(digest), 16);
}

} // namespace

StubServer::StubServer(std::vector<File> files)
    : m_files(std::move(files)), m_server(std::make_unique<httplib::Server>()) {
    for (const File& file : m_files)
        m_digests.push_back(Digest(file));
    // "L", a zero byte, the file count as two big-endian bytes (2,000 gives 0x07 0xD0), then the
    // big-endian entries.
    std::string list = "L";
    list += '\0';
    list += static_cast<char>(m_files.size() >> 8);
    list += static_cast<char>(m_files.size() & 0xFF);
    for (std::size_t i = 0; i < m_files.size(); ++i)
        list += Entry(i, false);

    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(1000000);
    // The list is built once and captured by copy.
    m_server->Post("/script/update.php", [this, list](const httplib::Request&, httplib::Response& out) {
        if (m_client.empty())
            out.set_content(list, "application/octet-stream");
        else
            out.set_content("Client Update: " + BaseUrl() + "client/quelmar", "text/plain");
    });
    m_server->Post("/script/get.php", [this](const httplib::Request& in, httplib::Response& out) {
        // A non-numeric f gives 0 from atoi and so selects the first file; an out-of-range
        // position gets an empty body.
        const int position = std::atoi(in.get_param_value("f").c_str());
        if (position < 0 || position >= static_cast<int>(m_files.size())) {
            out.set_content("", "text/plain");
            return;
        }
        const File& file = m_files[static_cast<std::size_t>(position)];
        const auto block = Block(file.seed);
        const std::uint64_t total = file.size + 2;
        // The body is "BF" and then the content, so it is size+2 bytes. The first call writes the
        // two bytes, and each later call writes from (offset-2) mod 64 KiB to the end of the
        // block, capped at what remains; offset 65,538 starts again at 0.
        auto provide = [block, total, endless = m_endless](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0)
                return sink.write("BF", 2);
            const std::size_t at = (offset - 2) % kBlock;
            const std::size_t count = endless ? kBlock - at : std::min<std::uint64_t>(kBlock - at, total - offset);
            return sink.write(block->data() + at, count);
        };
        // Without a length the body is chunked, and the endless count ignores total, so the body
        // never ends.
        if (m_endless)
            out.set_content_provider("application/octet-stream", [provide](size_t offset, httplib::DataSink& sink) {
                return provide(offset, 0, sink);
            });
        else
            out.set_content_provider(total, "application/octet-stream", provide);
    });
    m_server->Get("/client/quelmar", [this](const httplib::Request&, httplib::Response& out) {
        // The shared_ptr keeps the stream alive across provider calls; a read returning nothing
        // ends the body.
        auto in = std::make_shared<std::ifstream>(m_client, std::ios::binary);
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(m_client));
        out.set_content_provider(size, "application/octet-stream", [in](size_t, size_t, httplib::DataSink& sink) {
            char block[kBlock];
            in->read(block, sizeof block);
            return in->gcount() > 0 && sink.write(block, static_cast<std::size_t>(in->gcount()));
        });
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Returns only once listen_after_bind has begun serving.
    while (!m_server->is_running())
        std::this_thread::yield();
}

StubServer::~StubServer() {
    m_server->stop();
    m_thread.join();
}

std::string StubServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void StubServer::SetClient(const std::filesystem::path& file) {
    m_client = file;
}

// 284 bytes: the name at 0 (at most 247 bytes, so byte 247 stays zero), the size truncated to 32
// bits at 248, the revision at 252 (at most 15 bytes), byRevision at 267 and the MD5 at 268 to
// 283.
std::string StubServer::Entry(std::size_t i, bool littleEndian) const {
    const File& file = m_files[i];
    std::string entry(284, '\0');
    std::memcpy(entry.data(), file.name.data(), std::min<std::size_t>(file.name.size(), 247));
    const auto size = static_cast<std::uint32_t>(file.size);
    for (int b = 0; b < 4; ++b)
        entry[248 + b] = static_cast<char>(size >> (littleEndian ? 8 * b : 24 - 8 * b));
    std::memcpy(entry.data() + 252, file.revision.data(), std::min<std::size_t>(file.revision.size(), 15));
    entry[267] = static_cast<char>(file.byRevision);
    std::memcpy(entry.data() + 268, m_digests[i].data(), 16);
    return entry;
}

// The same entries in little-endian form, back to back with no header.
std::string StubServer::VerDat() const {
    std::string records;
    for (std::size_t i = 0; i < m_files.size(); ++i)
        records += Entry(i, true);
    return records;
}

void StubServer::WriteContent(const File& file, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    // Truncates any existing file, so a rerun leaves exactly size bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto block = Block(file.seed);
    for (std::uint64_t done = 0; done < file.size; done += kBlock)
        out.write(block->data(), static_cast<std::streamsize>(std::min<std::uint64_t>(kBlock, file.size - done)));
}
