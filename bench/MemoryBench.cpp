// Peak memory of `quelmar -b` where the server sends a lot: a 1 GiB device file, a body without end
// (a 1 GiB entry whose get.php answer never ends), and a 1 GiB signed new client. The reference is the
// curl CLI fetching the same 1 GiB. The card lives in memory (/dev/shm).
//   build/default/bench/memory_bench [pairs]
#include "bench/ChildRun.h"
#include "bench/StubServer.h"
#include "platform/CodeSignature.h"
#include "tests/support/Signing.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

ChildRun Quelmar(const StubServer& server, const std::filesystem::path& card, const std::string& trustedKey = {}) {
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    std::ofstream(card / "pass.ini") << "serial=BENCH\r\r\npass=bench\r\r\n";
    return RunChild({QUELMAR_BIN, "-b"}, card,
                    {"QUELMAR_SERVER_URL=" + server.BaseUrl(), "QT_QPA_PLATFORM=offscreen",
                     "XDG_CONFIG_HOME=" + (card.parent_path() / "config").string(),
                     "QUELMAR_TRUSTED_KEYS=" + trustedKey, "http_proxy=", "HTTP_PROXY="});
}

ChildRun Curl(const StubServer& server, const std::filesystem::path& folder) {
    return RunChild(
        {"/usr/bin/curl", "-s", "-o", (folder / "download").string(), "-d", "f=0", server.BaseUrl() + "script/get.php"},
        folder);
}

void Measure(const char* name, StubServer& server, const std::filesystem::path& root, int pairs,
             const std::string& trustedKey = {}) {
    Pairs memory;
    StubServer reference({{"BIG.BIN", kGiB, 7}});
    for (int i = 0; i < pairs; ++i) {
        const ChildRun ours = Quelmar(server, root / "card", trustedKey);
        const ChildRun curl = Curl(reference, root);
        std::filesystem::remove(root / "download");
        std::printf("  %s: quelmar exit %d in %.1f s\n", name, ours.status, ours.seconds);
        memory.ours.push_back(ours.peakMiB);
        memory.reference.push_back(curl.peakMiB);
    }
    memory.Print(std::string("peak memory, ") + name, "MiB");
}

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 3;
    ShmFolder root("memory");

    StubServer file({{"DATA\\BIG.BIN", kGiB, 7}});
    Measure("1 GiB device file", file, root.Path(), pairs);

    StubServer endless({{"DATA\\BIG.BIN", kGiB, 7}});
    endless.SetEndless(true);
    Measure("body without end", endless, root.Path(), pairs);

    // A signed client of 1 GiB, newer than the tool.
    const PublisherKey key;
    const std::filesystem::path client = root.Path() / "client";
    StubServer::WriteContent({"client", kGiB, 9}, client);
    platform::SignFile(client, 999, key.secretKey);
    StubServer selfUpdate({{"DATA\\BIG.BIN", 1, 1}});
    selfUpdate.SetClient(client);
    Measure("1 GiB new client", selfUpdate, root.Path(), pairs, key.PublicHex().toStdString());
    return 0;
}
