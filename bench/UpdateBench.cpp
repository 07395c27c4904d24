// How quick the card check is: the digest of big files, and a whole job over an up-to-date card of a
// few hundred files (every file read once for its digest, no download).
#include "card/FileDigest.h"
#include "core/UpdateJob.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/ScriptedJobHost.h"
#include "tests/support/TempCard.h"
#include "tests/support/UpdateServerScript.h"
#include "update/UpdateWorker.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Writes the file once before the loop, so each iteration times only opening and hashing;
// SetBytesProcessed turns the times into throughput.
void BM_FileDigest(benchmark::State& state) {
    TempCard card;
    const auto size = static_cast<qsizetype>(state.range(0));
    card.Write("DATA/BIG.BIN", QByteArray(size, 'x'));
    unsigned char digest[16];
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeFileMd5("DATA\\BIG.BIN", digest));
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_FileDigest)->Arg(64 * 1024)->Arg(16 * 1024 * 1024)->Unit(benchmark::kMillisecond);

// Each of the range(0) files is 32 KiB of one byte taken from its index, and is written to the
// card exactly as served, so every job finds the card up to date.
void BM_UpToDateCardJob(benchmark::State& state) {
    FakeUpdateServer server;
    TempCard card;
    // The server address is set with overwrite before any job runs.
    setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1);
    std::vector<ServedFile> files;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string name = "DATA\\F" + std::to_string(i) + ".BIN";
        files.emplace_back(name, std::string(32 * 1024, static_cast<char>(i)));
        card.Write("DATA/F" + std::to_string(i) + ".BIN", QByteArray::fromStdString(files.back().content));
    }
    ServeCatalog(server, files);
    // A fresh job each iteration; a failed job marks the benchmark as errored instead of reporting
    // its time.
    for (auto _ : state) {
        UpdateJob job;
        job.window = std::make_shared<ScriptedJobHost>();
        job.serial = QStringLiteral("S");
        job.password = QStringLiteral("P");
        job.batch = true;
        RunUpdate(job);
        if (!job.succeeded)
            state.SkipWithError("the job failed");
    }
    // One item is one card file checked: 500 per iteration here.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpToDateCardJob)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The Qt application object exists for the whole run, before any benchmark starts.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
