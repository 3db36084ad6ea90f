// The tree walks under a low limit of open files, as `ulimit -n 64` sets it:
// they reach as deep as `rm -rf` does (80 levels), and the same tree gives
// the same result in every run, whatever the host's helpers hold meanwhile.
// The commands run in a process of their own that starts with the limit, as
// a program started under `ulimit -n 64` does: the host's helpers take their
// share of the limit as they find it when they start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The tests of this process under the limit; disabled, so that only the
// process started for them runs them.
constexpr char UNDER_THE_LIMIT[] = "WalkUnderALowFileLimit.DISABLED_*";

class WalkDescriptorLimitTest : public KorvanelTest {};

TEST_F(WalkDescriptorLimitTest, EraseSizeAndFindUnderALimitOf64OpenFiles) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < LIMIT) GTEST_SKIP() << "the open-file limit is below " << LIMIT;
    std::string log = root() + "/under-the-limit.log";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(120);
        closefrom(3);
        rlimit low{LIMIT, LIMIT};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(121);
        std::string filter = std::string("--gtest_filter=") + UNDER_THE_LIMIT;
        execl("/proc/self/exe", "korvanel_tests", "--gtest_also_run_disabled_tests", filter.c_str(),
              static_cast<char*>(nullptr));
        _exit(122);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << readFile("under-the-limit.log");
    EXPECT_NE(readFile("under-the-limit.log").find("[  PASSED  ] 2 tests."), std::string::npos)
        << readFile("under-the-limit.log");
}

class WalkUnderALowFileLimit : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
        ASSERT_LE(limit.rlim_max, LIMIT) << "run by EraseSizeAndFindUnderALimitOf64OpenFiles only";
        makeDir("c/OTHER");
    }

    // C:\WORK\DEEP, levels folders deep, with files at every level, more in
    // the deepest, and LAST.TXT at the bottom. The space its files take.
    uint64_t makeChain(unsigned levels = LEVELS, unsigned filesPerLevel = FILES_PER_LEVEL,
                       unsigned filesAtTheBottom = 0) {
        uint64_t space = 0;
        auto make = [&](const std::string& file, const char* content) {
            makeFile(file, content);
            space += allocated(file);
        };
        std::string path = "c/WORK/DEEP";
        for (unsigned level = 0; level < levels; ++level) {
            for (unsigned i = 0; i < filesPerLevel; ++i) make(path + "/F" + std::to_string(i) + ".TXT", "f");
            path += "/D";
        }
        for (unsigned i = 0; i < filesAtTheBottom; ++i) make(path + "/B" + std::to_string(i) + ".TXT", "b");
        make(path + "/LAST.TXT", "last");
        return space;
    }
};

TEST_F(WalkUnderALowFileLimit, DISABLED_EraseReachesTheBottomInEveryRun) {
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
        makeChain(c.levels, c.filesPerLevel, c.filesAtTheBottom);
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\OTHER");
        tag(LEFT_PANEL, "DEEP");
        auto boxes = CommandsTest::run(eraseEntries);
        EXPECT_TRUE(boxes.empty()) << boxes.size() << " boxes, the first: " << boxes.front().first;
        EXPECT_FALSE(tb::exitCode().has_value());
        ASSERT_FALSE(exists("c/WORK/DEEP"));
    }
}

TEST_F(WalkUnderALowFileLimit, DISABLED_SizeAndFindReachTheBottom) {
    uint64_t expected = makeChain();
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\OTHER");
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
