// Where users wait on the card: quelmar -b against a stub server answering from memory, the card in
// memory (/dev/shm), each run alternated with its reference tool; the ratio (ours / reference, medians)
// is printed last.
//   build/default/bench/card_bench p1 [pairs]        unchanged card of 2,000 files, 1 GiB, against md5sum
//   build/default/bench/card_bench p1rev [pairs]     the same, every entry compared by revision (ver.dat)
//   build/default/bench/card_bench p2a [pairs] [n]   n missing files of 16 KiB (1,000), against curl on one
//                                                    connection making the same requests
//   build/default/bench/card_bench p2b [pairs]       one missing file of 256 MiB, against curl
#include "bench/ChildRun.h"
#include "bench/StubServer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

ChildRun Quelmar(const StubServer& server, const std::filesystem::path& card) {
    return RunChild({QUELMAR_BIN, "-b"}, card,
                    {"QUELMAR_SERVER_URL=" + server.BaseUrl(), "QT_QPA_PLATFORM=offscreen",
                     "XDG_CONFIG_HOME=" + (card.parent_path() / "config").string(), "http_proxy=", "HTTP_PROXY="});
}

void ResetCard(const std::filesystem::path& card) {
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    std::ofstream(card / "pass.ini") << "serial=BENCH\r\r\npass=bench\r\r\n";
}

std::vector<StubServer::File> Catalog(int count, std::uint64_t size, unsigned char byRevision) {
    std::vector<StubServer::File> files;
    for (int i = 0; i < count; ++i)
        files.emplace_back("DATA\\D" + std::to_string(i / 100) + "\\F" + std::to_string(i) + ".BIN", size,
                           static_cast<unsigned>(i + 1), byRevision, byRevision != 0 ? "r1" : "");
    return files;
}

std::string CardName(const StubServer::File& file) {
    std::string name = file.name;
    for (char& c : name)
        c = c == '\\' ? '/' : c;
    return name;
}

void UnchangedCard(const std::filesystem::path& root, int pairs, unsigned char byRevision) {
    const std::filesystem::path card = root / "card";
    StubServer server(Catalog(2000, kMiB / 2 + 1234, byRevision)); // 2,000 files, 1 GiB
    ResetCard(card);
    std::vector<std::string> md5sum = {"/usr/bin/md5sum"};
    for (const auto& file : server.Files()) {
        StubServer::WriteContent(file, card / CardName(file));
        md5sum.push_back(CardName(file));
    }
    if (byRevision != 0)
        std::ofstream(card / "ver.dat", std::ios::binary) << server.VerDat();
    Pairs time;
    for (int i = 0; i < pairs; ++i) {
        const ChildRun ours = Quelmar(server, card);
        const ChildRun reference = RunChild(md5sum, card);
        if (ours.status != 0 || reference.status != 0)
            std::printf("  a run failed: quelmar %d, md5sum %d\n", ours.status, reference.status);
        time.ours.push_back(ours.seconds);
        time.reference.push_back(reference.seconds);
    }
    time.Print(byRevision != 0 ? "P1 by revision, quelmar -b / md5sum" : "P1, quelmar -b / md5sum", "s");
}

void MissingFiles(const std::filesystem::path& root, int pairs, int count, std::uint64_t size, const char* name) {
    const std::filesystem::path card = root / "card";
    const std::filesystem::path out = root / "curl";
    StubServer server(Catalog(count, size, 0));
    // curl makes the same get.php requests, one after the other on one connection.
    const std::filesystem::path config = root / "curl.config";
    {
        std::ofstream file(config);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                file << "next\n";
            file << "url = \"" << server.BaseUrl() << "script/get.php\"\ndata = \"f=" << i << "\"\noutput = \""
                 << (out / std::to_string(i)).string() << "\"\n";
        }
    }
    Pairs time;
    for (int i = 0; i < pairs; ++i) {
        ResetCard(card);
        const ChildRun ours = Quelmar(server, card);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        const ChildRun reference = RunChild({"/usr/bin/curl", "-s", "-K", config.string()}, root);
        if (ours.status != 0 || reference.status != 0)
            std::printf("  a run failed: quelmar %d, curl %d\n", ours.status, reference.status);
        std::printf("  %d files: quelmar %.2f ms a file, curl %.2f ms a file\n", count, ours.seconds * 1000 / count,
                    reference.seconds * 1000 / count);
        time.ours.push_back(ours.seconds);
        time.reference.push_back(reference.seconds);
    }
    time.Print(name, "s");
}

} // namespace

int main(int argc, char** argv) {
    const std::string workload = argc > 1 ? argv[1] : "p1";
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 5;
    ShmFolder root("card");
    if (workload == "p1")
        UnchangedCard(root.Path(), pairs, 0);
    else if (workload == "p1rev")
        UnchangedCard(root.Path(), pairs, 1);
    else if (workload == "p2a")
        MissingFiles(root.Path(), pairs, argc > 3 ? std::atoi(argv[3]) : 1000, 16 * 1024,
                     "P2a, quelmar -b / curl, missing files of 16 KiB");
    else if (workload == "p2b")
        MissingFiles(root.Path(), pairs, 1, 256 * kMiB, "P2b, quelmar -b / curl, one missing file of 256 MiB");
    else {
        std::fprintf(stderr, "usage: card_bench p1|p1rev|p2a|p2b [pairs] [files]\n");
        return 2;
    }
    return 0;
}
