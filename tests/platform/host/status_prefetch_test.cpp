// A tree walk's search takes its entries' statuses ahead on helper threads.
// What it delivers must be what a search that takes each status itself
// delivers, and never older than a delivered status may be. A deleting
// walk's helpers also hold the files open until the walk is past them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/status_prefetch.h"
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

class StatusPrefetchTest : public KorvanelTest {
protected:
    void TearDown() override {
        hostfs::setStatusPrefetchAllowed(true);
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

TEST_F(StatusPrefetchTest, AWalkDeliversWhatASearchTakingEachStatusItselfDelivers) {
    makeMixedFolder("c/MIXED", 300);
    ASSERT_EQ(DosChDir("MIXED", 0), NO_ERROR);
    hostfs::setStatusPrefetchAllowed(false);
    std::vector<Delivered> alone = walkSearch();
    hostfs::setStatusPrefetchAllowed(true);
    ASSERT_EQ(alone.size(), 2u + 300u + 5u);  // ".", "..", the files, SUB, three links, the pipe
    // Several times, as the helpers' timing differs from one to the next;
    // a deleting walk's helpers hold the files too, which changes nothing.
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

TEST_F(StatusPrefetchTest, ADeletingWalkHoldsTheFilesWhileItGoesAndLetsGoOfAllByItsEnd) {
    if (!hostfs::statusPrefetchWorthwhile(300)) GTEST_SKIP() << "no processor to spare";
    for (int i = 0; i < 300; ++i) makeFile("c/MANY/F" + std::to_string(i), std::string(4096, 'z'));
    int folder = open(driveC().c_str(), O_RDONLY | O_DIRECTORY);
    bool held = hostfs::freedOnLastClose(folder);
    close(folder);
    if (!held) GTEST_SKIP() << "files are not held on this file system";
    ASSERT_EQ(DosChDir("MANY", 0), NO_ERROR);
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF found{};
    USHORT count = 1;
    ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count,
                           FIND_WALK | FIND_DELETES_FILES),
              NO_ERROR);
    int deleted = 0;
    int mostHeld = 0;
    do {
        if (found.attrFile & FILE_DIRECTORY) continue;
        ASSERT_EQ(DosDelete(found.achName, 0), NO_ERROR) << found.achName;
        if (++deleted % 25 == 0) mostHeld = std::max(mostHeld, deletedFilesOpen());
    } while (DosFindNext(handle, &found, sizeof found, &count) == NO_ERROR);
    EXPECT_EQ(deleted, 300);
    EXPECT_GT(mostHeld, 0) << "the helpers held none of the files being deleted";
    ASSERT_EQ(DosFindClose(handle), NO_ERROR);
    EXPECT_EQ(deletedFilesOpen(), 0) << "deleted files still held after the walk's last search";
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    EXPECT_EQ(DosRmDir("MANY", 0), NO_ERROR);
}

TEST_F(StatusPrefetchTest, AnEntryChangedAfterItsStatusWasTakenAheadIsDeliveredAsItIsNow) {
    const int files = 200;
    for (int i = 0; i < files; ++i) makeFile("c/MANY/F" + std::to_string(i), "abc");
    ASSERT_EQ(DosChDir("MANY", 0), NO_ERROR);
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF found{};
    USHORT count = 1;
    ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &found, sizeof found, &count, FIND_WALK), NO_ERROR);
    // "." and "..", then the first file: from there on the helpers take the
    // next statuses, and have long taken them when every file changes.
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

TEST_F(StatusPrefetchTest, SearchesClosedWhileTheHelpersWorkLeaveNoStatusToTheNextFolder) {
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

}  // namespace
