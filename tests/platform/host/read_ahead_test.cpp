// A tree walk's searches have their folders and their entries' statuses read
// ahead by worker threads. What they deliver must be what searches that read
// everything themselves deliver, wherever a worker is held, and never older
// than what is read ahead may be. A deleting walk holds each file it deletes
// open and has it closed by a closer thread, all of them by the walk's end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/deferred_close.h"
#include "platform/host/read_ahead.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

struct Delivered {
    std::string name;
    USHORT attributes;
    uint64_t size;
    uint64_t allocated;
    USHORT link;
    bool operator==(const Delivered&) const = default;
};

class ReadAheadTest : public KorvanelTest {
protected:
    void TearDown() override {
        hostfs::setReadAheadAllowed(true);
        hostfs::setClosersHeld(false);
        KorvanelTest::TearDown();
    }
    // Every record of a walk's search of the current folder, read to its end.
    std::vector<Delivered> walkSearch(ULONG flags = FIND_WALK) {
        std::vector<Delivered> records;
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF found{};
        USHORT count = 1;
        USHORT result = DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, flags);
        if (result != NO_ERROR) return records;
        do records.push_back(recordOf(found));
        while (DosFindNext(handle, &found, sizeof found, &count) == NO_ERROR);
        EXPECT_EQ(DosFindClose(handle), NO_ERROR);
        return records;
    }
    static Delivered recordOf(const FILEFINDBUF& found) {
        return {found.achName, found.attrFile, found.cbFile, found.cbFileAlloc, found.fLink};
    }
    // For each step: a walk's search of the current folder, opened with a
    // worker to stop at that step, and walked on by rest(handle, first
    // record) while the worker stands still, delivers alone. The search,
    // whose close ends the workers, is closed once the worker may go on.
    template <typename Rest>
    void expectTheSameWithAWorkerHeld(std::initializer_list<hostfs::ReadAheadStep> steps,
                                      const std::vector<Delivered>& alone, Rest rest);
    // A folder of many kinds of entries: files of many sizes, read-only
    // ones, links to a file, to a folder and to nothing, a folder, a pipe.
    void makeMixedFolder(const std::string& folder, int files) {
        for (int i = 0; i < files; ++i)
            makeFile(folder + "/F" + std::to_string(i), std::string(size_t(i * 37 % 5000), 'x'));
        for (int i = 0; i < files; i += 7) chmod((root() + "/" + folder + "/F" + std::to_string(i)).c_str(), 0444);
        makeDir(folder + "/SUB");
        std::string at = root() + "/" + folder;
        ASSERT_EQ(symlink("F1", (at + "/TOFILE").c_str()), 0);
        ASSERT_EQ(symlink("SUB", (at + "/TODIR").c_str()), 0);
        ASSERT_EQ(symlink("NOWHERE", (at + "/DANGLING").c_str()), 0);
        ASSERT_EQ(mkfifo((at + "/PIPE").c_str(), 0644), 0);
    }
};

TEST_F(ReadAheadTest, AWalkDeliversWhatASearchTakingEachStatusItselfDelivers) {
    makeMixedFolder("c/MIXED", 300);
    ASSERT_EQ(DosChDir("MIXED", 0), NO_ERROR);
    hostfs::setReadAheadAllowed(false);
    std::vector<Delivered> alone = walkSearch();
    hostfs::setReadAheadAllowed(true);
    ASSERT_EQ(alone.size(), 2u + 300u + 5u);  // ".", "..", the files, SUB, three links, the pipe
    // Several times, as the worker's timing differs from one to the next; a
    // deleting walk reads nothing ahead, which changes nothing either.
    for (ULONG flags : {ULONG(FIND_WALK), ULONG(FIND_WALK | FIND_DELETES_FILES)}) {
        for (int round = 0; round < 20; ++round)
            ASSERT_EQ(walkSearch(flags), alone) << "flags " << flags << " round " << round;
    }
}

// The program's descriptors that name a deleted file.
int deletedFilesOpen() {
    int open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;  // the iterator's own descriptor is closed by now
        std::string target = std::filesystem::read_symlink(entry.path(), gone).string();
        if (target.ends_with(" (deleted)")) ++open;
    }
    return open;
}

TEST_F(ReadAheadTest, ADeletingWalkHandsEachFileToTheClosersAndHasAllClosedByItsEnd) {
    for (int i = 0; i < 300; ++i) makeFile("c/MANY/F" + std::to_string(i), std::string(4096, 'z'));
    int folder = open(driveC().c_str(), O_RDONLY | O_DIRECTORY);
    bool held = hostfs::deletesHoldFiles(folder);
    close(folder);
    if (!held) GTEST_SKIP() << "no closer thread, or files are not held on this file system";
    ASSERT_EQ(DosChDir("MANY", 0), NO_ERROR);
    // The closers close nothing until the walk has deleted every file: each
    // deleted file is still open then, held by nothing but the queue.
    hostfs::setClosersHeld(true);
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF found{};
    USHORT count = 1;
    ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count,
                           FIND_WALK | FIND_DELETES_FILES),
              NO_ERROR);
    int deleted = 0;
    do {
        if (found.attrFile & FILE_DIRECTORY) continue;
        ASSERT_EQ(DosDelete(found.achName, 0), NO_ERROR) << found.achName;
        ++deleted;
    } while (DosFindNext(handle, &found, sizeof found, &count) == NO_ERROR);
    EXPECT_EQ(deleted, 300);
    EXPECT_EQ(deletedFilesOpen(), 300) << "a deleted file was not handed to the closers";
    hostfs::setClosersHeld(false);
    ASSERT_EQ(DosFindClose(handle), NO_ERROR);
    EXPECT_EQ(deletedFilesOpen(), 0) << "deleted files still open after the walk's last search";
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    EXPECT_EQ(DosRmDir("MANY", 0), NO_ERROR);
}

TEST_F(ReadAheadTest, ADeleteOutsideAWalkFreesTheFileAtOnce) {
    makeFile("c/ONE.TXT", std::string(4096, 'z'));
    hostfs::setClosersHeld(true);
    ASSERT_EQ(DosDelete("ONE.TXT", 0), NO_ERROR);
    EXPECT_EQ(deletedFilesOpen(), 0);
}

TEST_F(ReadAheadTest, AnEntryChangedAfterItsStatusWasTakenAheadIsDeliveredAsItIsNow) {
    const int files = 200;
    for (int i = 0; i < files; ++i) makeFile("c/MANY/F" + std::to_string(i), "abc");
    ASSERT_EQ(DosChDir("MANY", 0), NO_ERROR);
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF found{};
    USHORT count = 1;
    ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, FIND_WALK), NO_ERROR);
    // "." and "..", then the first file: from there on the worker reads the
    // next statuses, and has long read them when every file changes.
    while (found.attrFile & FILE_DIRECTORY) ASSERT_EQ(DosFindNext(handle, &found, sizeof found, &count), NO_ERROR);
    usleep(20'000);
    for (int i = 0; i < files; ++i) {
        std::string path = driveC() + "/MANY/F" + std::to_string(i);
        ASSERT_EQ(truncate(path.c_str(), 1000), 0);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    int seen = 0;
    while (DosFindNext(handle, &found, sizeof found, &count) == NO_ERROR) {
        if (found.attrFile & FILE_DIRECTORY) continue;
        ++seen;
        EXPECT_EQ(found.cbFile, 1000u) << found.achName;
        EXPECT_NE(found.attrFile & FILE_READONLY, 0) << found.achName;
        // And the read-only file is refused, as it is now.
        EXPECT_EQ(DosDelete(found.achName, 0), ERROR_ACCESS_DENIED) << found.achName;
    }
    EXPECT_EQ(seen, files - 1);
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
}

TEST_F(ReadAheadTest, SearchesClosedWhileTheWorkerReadsLeaveNoStatusToTheNextFolder) {
    // The folders' descriptors are closed and their numbers given again at
    // once, and both folders have the same names with other sizes: no
    // status taken for the first may reach a search of the second.
    makeMixedFolder("c/ONE", 60);
    for (int i = 0; i < 60; ++i) makeFile("c/TWO/F" + std::to_string(i), std::string(size_t(i), 'y'));
    ASSERT_EQ(DosChDir("TWO", 0), NO_ERROR);
    std::vector<Delivered> two = walkSearch();
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(DosChDir("ONE", 0), NO_ERROR);
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF found{};
        USHORT count = 1;
        ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, FIND_WALK), NO_ERROR);
        for (int taken = 0; taken < round % 5; ++taken) DosFindNext(handle, &found, sizeof found, &count);
        ASSERT_EQ(DosFindClose(handle), NO_ERROR);
        ASSERT_EQ(DosChDir("..\\TWO", 0), NO_ERROR);
        ASSERT_EQ(walkSearch(), two) << "round " << round;
        ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    }
}

// A gate the worker stops at: the first time it comes to the step asked
// for, it waits there until the test lets it go.
struct WorkerGate {
    std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    hostfs::ReadAheadStep holdAt = hostfs::ReadAheadStep::Picked;
    bool armed = false;
    bool holding = false;
    bool released = false;
};
// Never destroyed: a worker may still be on its way out of it at the end.
WorkerGate& gate = *new WorkerGate();

void armGate(hostfs::ReadAheadStep step) {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.holdAt = step;
    gate.armed = true;
    gate.released = false;
}

void waitUntilGateHolds() {
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.changed.wait(lock, [] { return gate.holding; });
}

// Lets the worker go on, which must still stand at the gate, and waits until it has.
void releaseGate() {
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_TRUE(gate.holding) << "the walk waited for the worker";
        gate.released = true;
    }
    gate.changed.notify_all();
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.changed.wait(lock, [] { return !gate.holding; });
}

void stopAtGate(hostfs::ReadAheadStep step, size_t) {
    std::unique_lock<std::mutex> lock(gate.mutex);
    if (!gate.armed || step != gate.holdAt) return;
    gate.armed = false;
    gate.holding = true;
    gate.changed.notify_all();
    gate.changed.wait(lock, [] { return gate.released; });
    gate.holding = false;
    gate.changed.notify_all();
}

template <typename Rest>
void ReadAheadTest::expectTheSameWithAWorkerHeld(std::initializer_list<hostfs::ReadAheadStep> steps,
                                                 const std::vector<Delivered>& alone, Rest rest) {
    hostfs::setReadAheadHook(stopAtGate);
    for (hostfs::ReadAheadStep step : steps) {
        SCOPED_TRACE(int(step));
        armGate(step);
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF found{};
        USHORT count = 1;
        ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, FIND_WALK), NO_ERROR);
        waitUntilGateHolds();
        EXPECT_EQ(rest(handle, found), alone);
        releaseGate();
        ASSERT_EQ(DosFindClose(handle), NO_ERROR);
    }
    hostfs::setReadAheadHook(nullptr);
}

TEST_F(ReadAheadTest, AWorkerHeldAtAnyOfItsStepsLeavesTheWalkToGoOnAndDeliverTheSame) {
    using Step = hostfs::ReadAheadStep;
    if (!hostfs::readAheadWorthwhile(300)) GTEST_SKIP() << "no processor to spare for a worker";
    makeMixedFolder("c/MIXED", 300);
    ASSERT_EQ(DosChDir("MIXED", 0), NO_ERROR);
    hostfs::setReadAheadAllowed(false);
    std::vector<Delivered> alone = walkSearch();
    hostfs::setReadAheadAllowed(true);
    expectTheSameWithAWorkerHeld({Step::Picked, Step::Claimed, Step::Read, Step::Stored}, alone,
                                 [](HDIR handle, FILEFINDBUF found) {
                                     std::vector<Delivered> records{recordOf(found)};
                                     USHORT count = 1;
                                     while (DosFindNext(handle, &found, sizeof found, &count) == NO_ERROR)
                                         records.push_back(recordOf(found));
                                     return records;
                                 });
}

// What the workers have done so far, counted by the hook.
struct StepCounts {
    std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    size_t listed = 0;
    size_t stored = 0;
};
StepCounts& steps = *new StepCounts();

void countStep(hostfs::ReadAheadStep step, size_t) {
    std::lock_guard<std::mutex> lock(steps.mutex);
    if (step == hostfs::ReadAheadStep::Listed) ++steps.listed;
    if (step == hostfs::ReadAheadStep::Stored) ++steps.stored;
    steps.changed.notify_all();
}

// Tree walks, whose searches plan the subfolders they will enter for the
// workers to read ahead.
class PlannedFolderTest : public ReadAheadTest {
protected:
    void SetUp() override {
        ReadAheadTest::SetUp();
        if (!hostfs::readAheadAvailable()) GTEST_SKIP() << "no processor to spare for a worker";
        resetStepCounts();
        hostfs::setReadAheadHook(countStep);
    }
    void TearDown() override {
        hostfs::setReadAheadHook(nullptr);
        ReadAheadTest::TearDown();
    }
    // TOP with the folders A, B and C of files (and A a folder of its own),
    // old enough that a listing read of them may be trusted.
    void makeTree() {
        for (const char* folder : {"A", "B", "C"})
            for (int i = 0; i < 40; ++i)
                makeFile("c/TOP/" + std::string(folder) + "/F" + std::to_string(i), std::string(size_t(i), 'q'));
        makeFile("c/TOP/A/DEEP/INNER.TXT", "inner");
        // Folder times younger than the clock's granularity are never trusted.
        usleep(120'000);
    }
    void resetStepCounts() {
        std::lock_guard<std::mutex> lock(steps.mutex);
        steps.listed = steps.stored = 0;
    }
    // Waits until the workers have listed this many folders and stored this
    // many statuses since the counts were last reset.
    void waitForWorkers(size_t listed, size_t stored) {
        std::unique_lock<std::mutex> lock(steps.mutex);
        steps.changed.wait(lock, [&] { return steps.listed >= listed && steps.stored >= stored; });
    }
    // Every record of the whole tree below the current folder, depth first,
    // as a walk delivers them (each folder's entries in the order given).
    std::vector<Delivered> walkDown(ULONG flags = FIND_WALK) {
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF found{};
        USHORT count = 1;
        if (DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, flags) != NO_ERROR) return {};
        return walkOn(handle, found, flags);
    }
    // The same for a walk's search already open (found: what it delivered
    // first), which is closed at its end unless leftOpen.
    std::vector<Delivered> walkOn(HDIR handle, FILEFINDBUF found, ULONG flags = FIND_WALK,
                                  bool leftOpen = false) {
        std::vector<Delivered> all;
        USHORT count = 1;
        do {
            all.push_back(recordOf(found));
            if ((found.attrFile & FILE_DIRECTORY) == 0 || found.fLink || found.achName[0] == '.') continue;
            EXPECT_EQ(DosChDir(found.achName, CHDIR_NOT_INTO_LINK), NO_ERROR);
            for (const Delivered& below : walkDown(flags)) all.push_back(below);
            EXPECT_EQ(DosChDir("..", 0), NO_ERROR);
        } while (DosFindNext(handle, &found, sizeof found, &count) == NO_ERROR);
        if (!leftOpen) {
            EXPECT_EQ(DosFindClose(handle), NO_ERROR);
        }
        return all;
    }
    // A walk's search of TOP, made by makeTree, once the workers have read
    // all four folders below it and their statuses; HDIR_CREATE when it
    // cannot be opened.
    HDIR walkOfTopWithEverythingRead() {
        makeTree();
        EXPECT_EQ(DosChDir("TOP", 0), NO_ERROR);
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF found{};
        USHORT count = 1;
        if (DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, FIND_WALK) != NO_ERROR)
            return HDIR_CREATE;
        waitForWorkers(4, EVERY_STATUS);
        return handle;
    }
    // The statuses of A (40 files and DEEP), B, C and DEEP (INNER.TXT).
    static constexpr size_t EVERY_STATUS = 3 * 40 + 1 + 1;
    // The walk of TOP's tree with nothing read ahead.
    std::vector<Delivered> walkAlone(ULONG flags = FIND_WALK) {
        hostfs::setReadAheadAllowed(false);
        std::vector<Delivered> alone = walkDown(flags);
        hostfs::setReadAheadAllowed(true);
        return alone;
    }
};

TEST_F(PlannedFolderTest, AWalkTakesTheFoldersTheWorkersReadAndDeliversWhatItWouldReadItself) {
    makeTree();
    ASSERT_EQ(DosChDir("TOP", 0), NO_ERROR);
    for (ULONG flags : {ULONG(FIND_WALK), ULONG(FIND_WALK | FIND_KINDS_ONLY)}) {
        SCOPED_TRACE(flags);
        std::vector<Delivered> alone = walkAlone(flags);
        ASSERT_EQ(alone.size(), 2u + 3u + 3 * (2u + 40u) + 1u + 3u);  // TOP, A, B, C; DEEP and INNER.TXT
        // TOP's search plans A, B and C, and the worker that reads A plans
        // DEEP; the walk comes to A only once the workers have read all
        // four, so that it takes them all.
        resetStepCounts();
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF found{};
        USHORT count = 1;
        ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, flags), NO_ERROR);
        // A kinds-only walk has only the folder in A read.
        waitForWorkers(4, flags & FIND_KINDS_ONLY ? 1 : EVERY_STATUS);
        size_t takenBefore = hostfs::plannedFoldersTaken();
        EXPECT_EQ(walkOn(handle, found, flags), alone);
        EXPECT_EQ(hostfs::plannedFoldersTaken() - takenBefore, 4u) << "the walk read a folder itself";
    }
}

TEST_F(PlannedFolderTest, AFolderLargerThanAWorkerReadsBeforeTheWalkComesIsReadOnAsTheWalkGoes) {
    // Of BIG's 1,500 entries, the first 512 statuses are read before the walk
    // comes; the worker leaves it there, and goes on once the walk is in it
    // and near.
    for (int i = 0; i < 1500; ++i) makeFile("c/TOP/BIG/F" + std::to_string(i), std::string(size_t(i % 300), 'b'));
    usleep(120'000);
    ASSERT_EQ(DosChDir("TOP", 0), NO_ERROR);
    std::vector<Delivered> alone = walkAlone();
    ASSERT_EQ(alone.size(), 2u + 1u + 2u + 1500u);
    resetStepCounts();
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF found{};
    USHORT count = 1;
    ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, FIND_WALK), NO_ERROR);
    waitForWorkers(1, 512);
    size_t takenBefore = hostfs::plannedFoldersTaken();
    std::vector<Delivered> records;
    while (std::string(found.achName) != "BIG") {
        records.push_back(recordOf(found));
        ASSERT_EQ(DosFindNext(handle, &found, sizeof found, &count), NO_ERROR);
    }
    records.push_back(recordOf(found));
    ASSERT_EQ(DosChDir("BIG", CHDIR_NOT_INTO_LINK), NO_ERROR);
    HDIR big = HDIR_CREATE;
    ASSERT_EQ(DosFindFirst("*.*", &big, 0x37, &found, sizeof found, &count, FIND_WALK), NO_ERROR);
    EXPECT_EQ(hostfs::plannedFoldersTaken() - takenBefore, 1u);
    // Once the walk is near where the worker stopped, the worker goes on
    // ahead of it.
    for (int i = 0; i < 480; ++i) {
        records.push_back(recordOf(found));
        ASSERT_EQ(DosFindNext(big, &found, sizeof found, &count), NO_ERROR);
    }
    {
        std::unique_lock<std::mutex> lock(steps.mutex);
        EXPECT_TRUE(steps.changed.wait_for(lock, std::chrono::seconds(20), [] { return steps.stored >= 512 + 8; }))
            << "the worker did not go on with the folder";
    }
    std::vector<Delivered> rest = walkOn(big, found);
    records.insert(records.end(), rest.begin(), rest.end());
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    while (DosFindNext(handle, &found, sizeof found, &count) == NO_ERROR) records.push_back(recordOf(found));
    ASSERT_EQ(DosFindClose(handle), NO_ERROR);
    EXPECT_EQ(records, alone);
}

TEST_F(PlannedFolderTest, AWalkLeavesNoDescriptorOpenBehindIt) {
    makeTree();
    ASSERT_EQ(DosChDir("TOP", 0), NO_ERROR);
    unsigned before = openDescriptorCount();
    // A walk to the end, and one that stops while the workers have folders
    // planned, read and half read.
    EXPECT_FALSE(walkDown().empty());
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF found{};
    USHORT count = 1;
    ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, FIND_WALK), NO_ERROR);
    ASSERT_EQ(DosFindClose(handle), NO_ERROR);
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(PlannedFolderTest, AFolderChangedAfterAWorkerReadItIsReadAgain) {
    HDIR handle = walkOfTopWithEverythingRead();
    ASSERT_NE(handle, HDIR_CREATE);
    // Another program changes B and C after the workers read them: an entry
    // more in B, one less in C.
    makeFile("c/TOP/B/NEWCOMER", "new");
    ASSERT_EQ(unlink((driveC() + "/TOP/C/F7").c_str()), 0);
    std::vector<std::string> namesOf[2];
    const char* folders[2] = {"B", "C"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(DosChDir(folders[i], CHDIR_NOT_INTO_LINK), NO_ERROR);
        for (const Delivered& record : walkSearch()) namesOf[i].push_back(record.name);
        ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    }
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
    EXPECT_NE(std::find(namesOf[0].begin(), namesOf[0].end(), "NEWCOMER"), namesOf[0].end());
    EXPECT_EQ(namesOf[0].size(), 2u + 41u);
    EXPECT_EQ(std::find(namesOf[1].begin(), namesOf[1].end(), "F7"), namesOf[1].end());
    EXPECT_EQ(namesOf[1].size(), 2u + 39u);
}

TEST_F(PlannedFolderTest, AStatusReadAheadOfAFolderIsTakenAgainWhenItIsOld) {
    HDIR handle = walkOfTopWithEverythingRead();
    ASSERT_NE(handle, HDIR_CREATE);
    // The files' contents change, which leaves their folder's times alone:
    // the listing holds, the statuses read ahead are too old by now.
    usleep(20'000);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(truncate((driveC() + "/TOP/B/F" + std::to_string(i)).c_str(), 1000), 0);
    ASSERT_EQ(DosChDir("B", CHDIR_NOT_INTO_LINK), NO_ERROR);
    size_t takenBefore = hostfs::plannedFoldersTaken();
    int files = 0;
    for (const Delivered& record : walkSearch()) {
        if (record.attributes & FILE_DIRECTORY) continue;
        ++files;
        EXPECT_EQ(record.size, 1000u) << record.name;
    }
    EXPECT_EQ(files, 40);
    EXPECT_EQ(hostfs::plannedFoldersTaken() - takenBefore, 1u) << "the listing read ahead was not used";
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
}

TEST_F(PlannedFolderTest, AWorkerHeldAtAnyOfItsStepsLeavesTheWalkOfTheTreeToGoOnAndDeliverTheSame) {
    makeTree();
    ASSERT_EQ(DosChDir("TOP", 0), NO_ERROR);
    std::vector<Delivered> alone = walkAlone();
    using Step = hostfs::ReadAheadStep;
    expectTheSameWithAWorkerHeld({Step::Picked, Step::Listed, Step::Claimed, Step::Read, Step::Stored}, alone,
                                 [this](HDIR handle, FILEFINDBUF found) {
                                     return walkOn(handle, found, FIND_WALK, true);
                                 });
}

}  // namespace
