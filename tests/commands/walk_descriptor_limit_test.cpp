// The tree walks under a low limit of open files, as `ulimit -n 64` sets it:
// they reach as deep as `rm -rf` does (80 levels), and the same tree gives
// the same result in every run, whatever the host's helpers hold meanwhile.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "tests/commands/commands_fixture.h"
#include "tests/platform/host/hostfs_support.h"

namespace {

using namespace commands_test;
namespace fs = std::filesystem;

constexpr rlim_t LIMIT = 64;
constexpr unsigned LEVELS = 80;
constexpr unsigned FILES_PER_LEVEL = 12;

class WalkDescriptorLimitTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved_), 0);
        if (saved_.rlim_max < LIMIT) GTEST_SKIP() << "the open-file limit is below " << LIMIT;
        // The test's own process holds a few; a limit of 64 must leave the walk most of them.
        if (openDescriptorCount() > 12) GTEST_SKIP() << "the test process holds " << openDescriptorCount() << " descriptors";
        makeDir("c/OTHER");
    }
    void TearDown() override {
        setrlimit(RLIMIT_NOFILE, &saved_);
        CommandsTest::TearDown();
    }

    // C:\WORK\DEEP, levels folders deep, with files at every level, more in
    // the deepest, and LAST.TXT at the bottom.
    void makeChain(unsigned levels = LEVELS, unsigned filesPerLevel = FILES_PER_LEVEL, unsigned filesAtTheBottom = 0) {
        std::string path = "c/WORK/DEEP";
        for (unsigned level = 0; level < levels; ++level) {
            for (unsigned i = 0; i < filesPerLevel; ++i) makeFile(path + "/F" + std::to_string(i) + ".TXT", "f");
            path += "/D";
        }
        for (unsigned i = 0; i < filesAtTheBottom; ++i) makeFile(path + "/B" + std::to_string(i) + ".TXT", "b");
        makeFile(path + "/LAST.TXT", "last");
    }

    // Shows the panels and then lowers the soft limit (the program raises it
    // to the hard one when it configures its drives; `ulimit -n` sets both).
    void showUnderTheLimit(const std::string& left, const std::string& right) {
        showPanels(left, right);
        rlimit low = saved_;
        low.rlim_cur = LIMIT;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    }

    rlimit saved_{};
};

TEST_F(WalkDescriptorLimitTest, EraseReachesTheBottomInEveryRun) {
    state.settings.confirmErase = 0;
    struct Case {
        unsigned levels, filesPerLevel, filesAtTheBottom, runs;
    };
    // The deepest chain; a chain of 40 folders and some 950 entries, as the
    // walks met it when helpers held descriptors for a moment; a folder of
    // many files that a deleting walk's helpers may hold.
    const Case cases[] = {{LEVELS, FILES_PER_LEVEL, 0, 4}, {40, 23, 0, 16}, {20, 2, 1000, 4}};
    std::vector<const Case*> runs;
    for (const Case& c : cases)
        for (unsigned i = 0; i < c.runs; ++i) runs.push_back(&c);
    for (unsigned run = 0; run < runs.size(); ++run) {
        const Case& c = *runs[run];
        SCOPED_TRACE("run " + std::to_string(run) + ": " + std::to_string(c.levels) + " levels");
        setrlimit(RLIMIT_NOFILE, &saved_);
        makeChain(c.levels, c.filesPerLevel, c.filesAtTheBottom);
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showUnderTheLimit("C:\\WORK", "C:\\OTHER");
        tag(LEFT_PANEL, "DEEP");
        auto boxes = CommandsTest::run(eraseEntries);
        EXPECT_TRUE(boxes.empty()) << boxes.size() << " boxes, the first: " << boxes.front().first;
        EXPECT_FALSE(tb::exitCode().has_value());
        ASSERT_FALSE(exists("c/WORK/DEEP"));
    }
}

TEST_F(WalkDescriptorLimitTest, SizeAndFindReachTheBottom) {
    makeChain();
    uint64_t expected = 0;
    for (const auto& entry : fs::recursive_directory_iterator(driveC() + "/WORK/DEEP"))
        if (entry.is_regular_file()) expected += allocated(entry.path().string().substr(root().size() + 1));
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showUnderTheLimit("C:\\WORK", "C:\\OTHER");
    putBarOn("DEEP");
    char total[80];
    std::snprintf(total, sizeof total, "total file space allocated = %.9llu", static_cast<unsigned long long>(expected));
    EXPECT_EQ(firstLines(CommandsTest::run(showSize)), (std::vector<std::string>{total}));

    auto boxes = find("LAST.TXT", {Answer::press('y')});
    std::vector<std::string> lines = firstLines(boxes);
    ASSERT_EQ(lines.size(), 2u) << lines.front();
    EXPECT_EQ(lines[0].substr(0, 10), "\\WORK\\DEEP");
    EXPECT_EQ(lines[1], "total number of file(s) found = 1");
    EXPECT_FALSE(tb::exitCode().has_value());
}

}  // namespace
