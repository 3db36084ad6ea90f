// A file deleted right after a search delivered it, as Erase does: whatever
// changed the file after its delivery still decides the delete.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/host/hostfs.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

class HostDeleteAfterSearch : public KorvanelTest {
protected:
    // C:\ and C:\SUB hold the same names, made in the same order, so that
    // each name has the same place in both folders.
    void SetUp() override {
        KorvanelTest::SetUp();
        for (const std::string folder : {"c", "c/sub"}) {
            makeFile(folder + "/a.txt", "a");
            makeFile(folder + "/b.txt", "b");
            makeFile(folder + "/locked.txt", "locked");
            ASSERT_EQ(chmod((root() + "/" + folder + "/locked.txt").c_str(), 0444), 0);
            makeDir(folder + "/sub");
        }
    }
    void TearDown() override {
        for (HDIR handle : open_) DosFindClose(handle);
        KorvanelTest::TearDown();
    }
    // A search that has just delivered the one entry pattern matches, as a
    // walk's search does; it stays open until closeSearch or the test's end.
    HDIR deliver(const char* pattern, const char* expected) {
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF record{};
        USHORT count = 1;
        EXPECT_EQ(DosFindFirst(pattern, &handle, 0x37, &record, sizeof record, &count, 0), NO_ERROR);
        EXPECT_STREQ(record.achName, expected);
        open_.push_back(handle);
        return handle;
    }
    void closeSearch(HDIR handle) {
        EXPECT_EQ(DosFindClose(handle), NO_ERROR);
        open_.erase(std::find(open_.begin(), open_.end(), handle));
    }
    void lock(const std::string& path) { ASSERT_EQ(chmod((driveC() + "/" + path).c_str(), 0444), 0); }

private:
    std::vector<HDIR> open_;
};

TEST_F(HostDeleteAfterSearch, TheDeliveredFileIsDeletedOrRefusedByItsOwnState) {
    deliver("A.TXT", "A.TXT");
    EXPECT_EQ(DosDelete("A.TXT", 0), NO_ERROR);
    EXPECT_FALSE(exists("c/a.txt"));
    deliver("LOCKED.TXT", "LOCKED.TXT");
    EXPECT_EQ(DosDelete("LOCKED.TXT", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile("c/locked.txt"), "locked");
    // The same file deleted twice: the second time it is gone.
    deliver("B.TXT", "B.TXT");
    EXPECT_EQ(DosDelete("B.TXT", 0), NO_ERROR);
    EXPECT_EQ(DosDelete("B.TXT", 0), ERROR_FILE_NOT_FOUND);
}

TEST_F(HostDeleteAfterSearch, AFileMadeReadOnlySinceItsDeliveryIsRefused) {
    struct Case {
        const char* between;
        std::function<void()> happen;
    };
    HDIR delivering = 0;
    const Case cases[] = {
        {"another entry delivered", [this] { deliver("B.TXT", "B.TXT"); }},
        {"the same name delivered in another folder", [this] { deliver("SUB\\A.TXT", "A.TXT"); }},
        {"a while passed", [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }},
        {"its search closed", [this, &delivering] { closeSearch(delivering); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        makeFile("c/a.txt", "a");
        delivering = deliver("A.TXT", "A.TXT");
        c.happen();
        lock("a.txt");
        EXPECT_EQ(DosDelete("A.TXT", 0), ERROR_ACCESS_DENIED);
        EXPECT_EQ(readFile("c/a.txt"), "a");
        ASSERT_EQ(chmod((driveC() + "/a.txt").c_str(), 0644), 0);
    }
}

TEST_F(HostDeleteAfterSearch, AFileTheProgramReplacedSinceItsDeliveryIsLookedAtAgain) {
    deliver("A.TXT", "A.TXT");
    // The copy keeps the source's permissions: A.TXT is read-only now.
    ASSERT_EQ(DosCopy("LOCKED.TXT", "A.TXT", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(DosDelete("A.TXT", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile("c/a.txt"), "locked");
}

}  // namespace
