// The deepest level the walks keep: a directory below it is reported as one
// that cannot be entered, and nothing is read or written past the stack of
// levels. The tree is longer than any host path, so it is made and removed a
// level at a time.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "platform/host/hostfs.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

// Removes name below folder with everything in it, relative to descriptors.
void removeBelow(int folder, const char* name) {
    int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        unlinkat(folder, name, 0);
        return;
    }
    std::vector<std::string> names;
    if (DIR* listing = fdopendir(dup(fd))) {
        while (dirent* entry = readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        closedir(listing);
    }
    for (const std::string& child : names) removeBelow(fd, child.c_str());
    close(fd);
    unlinkat(folder, name, AT_REMOVEDIR);
}

class WalkDepthTest : public CommandsTest {
protected:
    static constexpr unsigned LEVELS = WALK_DEPTH + 20;

    void SetUp() override {
        CommandsTest::SetUp();
        // Two host descriptors a level, and some to spare.
        rlimit limit;
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
        saved_ = limit;
        if (limit.rlim_max < 3 * LEVELS) GTEST_SKIP() << "the open-file limit is too low for this depth";
        limit.rlim_cur = limit.rlim_max;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
        makeDir("c/WORK/DEEP");
        makeFile("c/WORK/DEEP/TOP.DAT", std::string(3000, 't'));
        makeDir("c/OTHER");
        buildChain();
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\OTHER");
    }

    void TearDown() override {
        int work = open((root() + "/c/WORK").c_str(), O_RDONLY | O_DIRECTORY);
        if (work >= 0) {
            removeBelow(work, "DEEP");
            close(work);
        }
        setrlimit(RLIMIT_NOFILE, &saved_);
        CommandsTest::TearDown();
    }

    // DEEP\D\D\...: a walk from DEEP keeps DEEP and WALK_DEPTH - 1 levels of
    // D below it. Level WALK_DEPTH - 2 also holds A\IN.DAT, whose A is the
    // deepest level kept; the D beside it is kept too but its own D is not, and
    // OUT.DAT lies below that. Find's walk starts two levels higher, at the
    // drive's root, so the last level it keeps is the one holding FIND.DAT.
    void buildChain() {
        int fd = open((root() + "/c/WORK/DEEP").c_str(), O_RDONLY | O_DIRECTORY);
        for (unsigned level = 1; level <= LEVELS && fd >= 0; ++level) {
            mkdirat(fd, "D", 0755);
            int next = openat(fd, "D", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
            if (level == WALK_DEPTH - 3) inAllocation_ += writeFile(fd, "FIND.DAT");
            if (level == WALK_DEPTH - 2) {
                mkdirat(fd, "A", 0755);
                int a = openat(fd, "A", O_RDONLY | O_DIRECTORY);
                inAllocation_ += writeFile(a, "IN.DAT");
                close(a);
            }
            if (level == WALK_DEPTH) writeFile(fd, "OUT.DAT");
        }
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_GT(inAllocation_, 0u);
    }

    static uint64_t writeFile(int folder, const char* name) {
        int fd = openat(folder, name, O_WRONLY | O_CREAT, 0644);
        if (fd < 0) return 0;
        std::string data(5000, 'x');
        if (write(fd, data.data(), data.size()) != ssize_t(data.size())) data.clear();
        fsync(fd);
        struct stat status;
        fstat(fd, &status);
        close(fd);
        return uint64_t(status.st_blocks) * 512;
    }

    uint64_t inAllocation_ = 0;  // FIND.DAT and IN.DAT
    rlimit saved_{};
};

TEST_F(WalkDepthTest, SizeCountsDownToTheDeepestLevelAndReportsTheOneBelow) {
    putBarOn("DEEP");
    auto boxes = run(showSize);
    char total[80];
    std::snprintf(total, sizeof total, "total file space allocated = %.9llu",
                  static_cast<unsigned long long>(allocated("c/WORK/DEEP/TOP.DAT") + inAllocation_));
    EXPECT_EQ(firstLines(boxes), (Names{"invalid subdirectory = SYS0111", total}));
    EXPECT_FALSE(tb::exitCode().has_value());
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

TEST_F(WalkDepthTest, FindShowsTheDeepestLevelAndStopsAtTheOneBelow) {
    // Find walks from the drive's root: C:\WORK\DEEP is two levels down.
    tb::pushText("*.DAT\r");
    auto boxes = run(findFiles, std::vector<Answer>(5, Answer::press('y')));
    // TOP.DAT, then FIND.DAT (its path cut to what the box shows), then the
    // level below FIND.DAT's is refused and the search stops.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].first, "\\WORK\\DEEP\\TOP.DAT");
    EXPECT_EQ(boxes[1].first.substr(0, 13), "\\WORK\\DEEP\\D\\");
    EXPECT_EQ(boxes[2].first, "invalid subdirectory = SYS0111");
    EXPECT_EQ(boxes[3].first, "total number of file(s) found = 2");
    EXPECT_FALSE(tb::exitCode().has_value());
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

}  // namespace
