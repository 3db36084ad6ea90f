// Host file-system calls on large folders: listing, looking names up,
// removing and copying trees. Runs in a temporary folder of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/hostfs.h"
#include "platform/os2.h"
#include "platform/test/test_backend.h"

namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the X's inside the string itself, so the pattern returned is the name of the
// folder just made. An unset or empty TMPDIR falls back to /tmp.
std::string makeScratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvanel-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// count files spread over folders of perFolder files, with long host names
// so that every one needs an alias.
void fillTree(const std::string& folder, int count, int perFolder) {
    for (int i = 0; i < count; ++i) {
        std::string sub = folder + "/Folder Number " + std::to_string(i / perFolder);
        // With perFolder 1000, files 2000 to 2999 go to "Folder Number 2", which is made at i =
        // 2000, before its first file is opened.
        if (i % perFolder == 0) fs::create_directories(sub);
        std::string name = sub + "/Some Long File Name " + std::to_string(i) + ".data";
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (::write(fd, "0123456789", 10) != 10) std::abort();
            ::close(fd);
        }
    }
}

// root is initialised before the constructor body uses it, and the destructor removes everything
// below it. configure is separate from construction so that the benchmarks can lay out their
// folders on the host before the drive is set up.
struct Scratch {
    std::string root = makeScratch();
    Scratch() {
        testbackend::install();
        fs::create_directories(root + "/c");
    }
    ~Scratch() { fs::remove_all(root); }
    void configure() { hostfsConfigure("C=" + root + "/c", root + "/c"); }
};

long walkCount() {
    long count = 0;
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT found = 1;
    if (DosFindFirst("*.*", &handle, 0x37, &record, sizeof record, &found, 0) != NO_ERROR) return 0;
    do {
        ++count;
    } while (DosFindNext(handle, &record, sizeof record, &found) == NO_ERROR);
    DosFindClose(handle);
    return count;
}

// Empties the current directory but does not remove it. Each recursion level has its own handle
// and record, so the parent's search stays open and its achName still names the child after the
// return.
void removeTree() {
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT found = 1;
    if (DosFindFirst("*.*", &handle, 0x37, &record, sizeof record, &found, 0) != NO_ERROR) return;
    do {
        if (record.attrFile & FILE_DIRECTORY) {
            // The current and parent entries must not be entered, or the recursion would leave its
            // level. continue jumps to the DosFindNext condition, so a skipped entry still
            // advances the search.
            if (record.achName[0] == '.') continue;
            if (DosChDir(record.achName, CHDIR_NOT_INTO_LINK) != NO_ERROR) continue;
            removeTree();
            // Names are relative to the current directory, so the walk must step back up before it
            // can remove the child by name.
            DosChDir("..", 0);
            DosRmDir(record.achName, 0);
        } else {
            DosDelete(record.achName, 0);
        }
    } while (DosFindNext(handle, &record, sizeof record, &found) == NO_ERROR);
    DosFindClose(handle);
}

void BM_ListOneFolder(benchmark::State& state) {
    Scratch scratch;
    // Count and perFolder are equal, so i / perFolder stays 0 and all the files land in one
    // folder, entered below by its short alias.
    fillTree(scratch.root + "/c", int(state.range(0)), int(state.range(0)));
    scratch.configure();
    DosChDir("FOLDER~1", 0);
    for (auto _ : state) benchmark::DoNotOptimize(walkCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListOneFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveTree(benchmark::State& state) {
    Scratch scratch;
    for (auto _ : state) {
        state.PauseTiming();
        fillTree(scratch.root + "/c/tree", int(state.range(0)), 1000);
        scratch.configure();
        DosChDir("TREE", 0);
        state.ResumeTiming();
        removeTree();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveTree)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CopyTree(benchmark::State& state) {
    Scratch scratch;
    fillTree(scratch.root + "/c/tree", int(state.range(0)), 1000);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(scratch.root + "/c/copy");
        // The target's parent starts empty in each pass, so DosCopy creates the whole tree instead
        // of replacing files from an earlier pass.
        fs::create_directories(scratch.root + "/c/copy");
        scratch.configure();
        state.ResumeTiming();
        DosCopy("TREE", "COPY\\TREE", DCPY_EXISTING, 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyTree)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
