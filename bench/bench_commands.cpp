// The file commands on a large tree: Size, Find with no match, Copy and Erase
// of the whole tree, and Comp of two full panels. These are warm in-process
// figures (the commands' own code in this process, on the test backend); the
// whole-process figures are bench/size_vs_du.sh and its neighbours.
//
// KORVANEL_BENCH_DRIVE names a folder that holds the tree as its SRC folder
// (bench/commands_vs_tools.sh makes one of 100,000 files); it becomes drive C:.
// Copy writes C:\DST\SRC and Erase removes a fresh copy C:\ERASE\SRC, both made
// and removed outside the timed part. Comp needs no folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "commands/commands.h"
#include "core/state.h"
#include "panels/display.h"
#include "panels/entry.h"
#include "platform/host/hostfs.h"
#include "platform/test/test_backend.h"

namespace {

namespace fs = std::filesystem;

std::string driveFolder() {
    const char* given = std::getenv("KORVANEL_BENCH_DRIVE");
    return given && *given ? given : "";
}

// A fresh state on the test backend with drive C: on the benchmark's folder,
// current directory startFolder (below it).
bool startOn(benchmark::State& run, const std::string& startFolder) {
    std::string folder = driveFolder();
    if (folder.empty()) {
        run.SkipWithError("KORVANEL_BENCH_DRIVE is not set (bench/commands_vs_tools.sh sets it)");
        return false;
    }
    testbackend::install();
    std::memset(static_cast<void*>(&state), 0, sizeof state);
    initDefaults();
    state.settings.confirmErase = 0;
    if (hostfsConfigure("C=" + folder, folder + startFolder) != NO_ERROR) {
        run.SkipWithError("cannot use the folder as a drive");
        return false;
    }
    return true;
}

// Both panels loaded: the left one on leftPath with the entry name tagged.
void showPanels(const char* leftPath, const char* rightPath, const char* tagged) {
    std::snprintf(state.panels[RIGHT_PANEL].path, sizeof state.panels[0].path, "%s", rightPath);
    std::snprintf(state.panels[LEFT_PANEL].path, sizeof state.panels[0].path, "%s", leftPath);
    activatePanel(RIGHT_PANEL);
    loadPanel(RIGHT_PANEL);
    activatePanel(LEFT_PANEL);
    loadPanel(LEFT_PANEL);
    Panel& panel = state.panels[LEFT_PANEL];
    for (unsigned i = 0; i < panel.entryCount; ++i) {
        char name[FILE_NAME_SIZE];
        entryFileName(&panel.entries[i], name);
        if (std::string(name) == tagged) {
            panel.entries[i].text[ENTRY_TAG] = TAG_MARK;
            ++panel.taggedCount;
        }
    }
}

// Size and Find start afresh in each run, as the tools they are timed beside
// do: no folder table is left from the run before.
void BM_SizeOfTree(benchmark::State& run) {
    uint64_t total = 0;
    for (auto _ : run) {
        run.PauseTiming();
        if (!startOn(run, "/SRC")) return;
        run.ResumeTiming();
        total = 0;
        sumTreeSize(&total);
        benchmark::DoNotOptimize(total);
    }
    run.counters["bytes"] = double(total);
}

void BM_FindWithNoMatch(benchmark::State& run) {
    uint16_t count = 0;
    for (auto _ : run) {
        run.PauseTiming();
        if (!startOn(run, "/SRC")) return;
        run.ResumeTiming();
        count = 0;
        state.lastReturnCode = DosChDir("\\SRC", 0);
        searchTree("NOSUCH.XYZ", &count);
        benchmark::DoNotOptimize(count);
    }
    if (count != 0) run.SkipWithError("the pattern matched");
}

void BM_CopyTree(benchmark::State& run) {
    if (!startOn(run, "")) return;
    std::string target = driveFolder() + "/DST";
    for (auto _ : run) {
        run.PauseTiming();
        std::error_code ignored;
        fs::remove_all(target, ignored);
        fs::create_directory(target);
        // The folders were made again behind the file system's back: start afresh.
        if (!startOn(run, "")) return;
        showPanels("C:\\", "C:\\DST", "SRC");
        run.ResumeTiming();
        copyEntries();
    }
    std::error_code ignored;
    fs::remove_all(target, ignored);
}

void BM_EraseTree(benchmark::State& run) {
    if (!startOn(run, "")) return;
    std::string scratch = driveFolder() + "/ERASE";
    for (auto _ : run) {
        run.PauseTiming();
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
        fs::create_directory(scratch);
        fs::copy(driveFolder() + "/SRC", scratch + "/SRC", fs::copy_options::recursive);
        ::sync();  // as a tree the user erases would be: written out
        if (!startOn(run, "")) return;
        showPanels("C:\\ERASE", "C:\\", "SRC");
        run.ResumeTiming();
        eraseEntries();
    }
    if (fs::exists(scratch + "/SRC")) run.SkipWithError("the tree was not erased");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// Two full panels of files with the same names in opposite orders, a third
// of them newer on the left and a fifth only on the right.
void fillPanels() {
    for (unsigned i = 0; i < PANEL_CAPACITY; ++i) {
        for (PanelSide side : {LEFT_PANEL, RIGHT_PANEL}) {
            unsigned n = side == LEFT_PANEL ? i : PANEL_CAPACITY - 1 - i;
            char name = side == RIGHT_PANEL && i % 5 == 0 ? 'G' : 'F';
            unsigned minute = side == LEFT_PANEL && i % 3 == 0 ? 2 : 1;
            std::snprintf(state.panels[side].entries[i].text, sizeof(DirEntry),
                          "b%c%05u  .dat\xB3%9u\xB3%02u-%02u-%02u\xB3%02u:%02u", name, n, 1u, 7u, 3u,
                          89u, 14u, minute);
        }
    }
    state.panels[LEFT_PANEL].entryCount = state.panels[RIGHT_PANEL].entryCount = PANEL_CAPACITY;
}

void BM_CompareFullPanels(benchmark::State& run) {
    testbackend::install();
    std::memset(static_cast<void*>(&state), 0, sizeof state);
    initDefaults();
    fillPanels();
    state.cursorRow = 3;
    state.cursorColumn = 1;
    for (auto _ : run) {
        compareDirectories();
        benchmark::DoNotOptimize(state.panels[LEFT_PANEL].taggedCount);
    }
    run.counters["entries"] = 2.0 * PANEL_CAPACITY;
}

BENCHMARK(BM_SizeOfTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWithNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EraseTree)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CompareFullPanels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
