#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

// A fast update server for benchmarks: answers from memory, so that a measurement is the client's own
// cost. A file's content is one 64 KiB block of its seed repeated up to its size, so files of any size
// cost the server no memory. TCP_NODELAY on, keep-alive without a request limit.
class StubServer {
public:
    struct File {
        File(std::string name, std::uint64_t size, unsigned seed, unsigned char byRevision = 0,
             std::string revision = {})
            : name(std::move(name)), size(size), seed(seed), byRevision(byRevision), revision(std::move(revision)) {}
        std::string name; // card path with backslashes
        std::uint64_t size = 0;
        unsigned seed = 0;
        unsigned char byRevision = 0;
        std::string revision; // up to 15 bytes
    };

    explicit StubServer(std::vector<File> files);
    ~StubServer();

    std::string BaseUrl() const;
    // get.php answers "B F" and the file without end.
    void SetEndless(bool endless) { m_endless = endless; }
    // update.php answers "Client Update: " and the address of this file, served as it is.
    void SetClient(const std::filesystem::path& file);

    const std::vector<File>& Files() const { return m_files; }
    // Writes file i's content to path (the card's copy, or a reference download).
    static void WriteContent(const File& file, const std::filesystem::path& path);
    // ver.dat records for the files (little-endian sizes, the content's digests).
    std::string VerDat() const;

private:
    std::string Entry(std::size_t i, bool littleEndian) const;

    std::vector<File> m_files;
    std::vector<std::string> m_digests;
    std::filesystem::path m_client;
    bool m_endless = false;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};
