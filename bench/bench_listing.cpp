// Listing and sorting a directory of 65,535 entries, the most a panel holds.
//
// The directory is the drive root of the test backend's host file system, so
// that no parent entry is added. KORVANEL_BENCH_FOLDER names a folder that
// already holds the entries (bench/listing_vs_ls.sh makes one); without it the
// benchmark makes its own in a temporary folder and removes it afterwards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/state.h"
#include "panels/listing.h"
#include "platform/host/hostfs.h"
#include "platform/test/test_backend.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned ENTRY_COUNT = 65535;
constexpr unsigned DIRECTORY_COUNT = 535;

// Names of the old form in a spread of extensions, so that the sort has work
// on every part of the key.
void makeEntries(const std::string& folder) {
    static const char* const EXTENSIONS[] = {"", ".TXT", ".C", ".H", ".EXE", ".DOC", ".BAT", ".DAT"};
    for (unsigned i = 0; i < ENTRY_COUNT; ++i) {
        // Spread the numbers so that the host order is not the sorted order.
        unsigned n = (i * 40507u) % ENTRY_COUNT;
        char name[32];
        if (i < DIRECTORY_COUNT) {
            std::snprintf(name, sizeof name, "/D%06u", n);
            fs::create_directory(folder + name);
        } else {
            std::snprintf(name, sizeof name, "/F%06u%s", n, EXTENSIONS[n % 8]);
            int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY, 0600);
            if (fd >= 0) {
                if (n % 3 == 0) (void)!::write(fd, name, 8);
                ::close(fd);
            }
        }
    }
}

void BM_ListDirectory(benchmark::State& run) {
    std::string folder;
    std::string madeHere;
    if (const char* given = std::getenv("KORVANEL_BENCH_FOLDER"); given && *given) {
        folder = given;
    } else {
        char pattern[] = "/tmp/korvanel-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            run.SkipWithError("cannot make a temporary folder");
            return;
        }
        madeHere = folder = pattern;
        makeEntries(folder);
    }
    testbackend::install();
    initDefaults();
    if (hostfsConfigure("C=" + folder, folder) != NO_ERROR) {
        run.SkipWithError("cannot use the folder as a drive");
        return;
    }
    uint16_t count = 0;
    for (auto _ : run) {
        Panel& panel = state.panels[LEFT_PANEL];
        count = listDirectory(panel.entries, &panel.totalBytes);
        benchmark::DoNotOptimize(count);
    }
    run.counters["entries"] = count;
    run.SetItemsProcessed(int64_t(run.iterations()) * count);
    if (!madeHere.empty()) {
        std::error_code error;
        fs::remove_all(madeHere, error);
    }
}

BENCHMARK(BM_ListDirectory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
