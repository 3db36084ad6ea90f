// A tree copy that meets an entry it refuses or cannot write leaves that entry
// out, still copies every other one, and reports once, for the tagged entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "commands/commands.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
namespace fs = std::filesystem;

class CopyTreeGoesOnTest : public CommandsTest {};

constexpr unsigned GOOD_FILES = 24;

std::string goodName(unsigned i) { return "good" + std::to_string(100 + i) + ".txt"; }

TEST_F(CopyTreeGoesOnTest, EveryOtherEntryIsCopiedAndTheTopEntryIsReportedOnce) {
    struct Case {
        const char* what;
        // Makes the entry that cannot go (after the good ones, so that on file
        // systems that list the newest first it comes first).
        std::function<void()> makeRefused;
        unsigned goodOnesLeftOut;  // a failing write hits whichever file comes first
    };
    const Case cases[] = {
        {"a file whose writing fails", [] { tb::injectFault("copy.attributes", 1, ERROR_ACCESS_DENIED); }, 1},
        {"a case twin of an entry already copied onto the target's twin",
         [this] {
             makeFile("c/DST/TREE/DATA.TXT", "old");
             makeFile("c/SRC/TREE/data.txt", "one");
             makeFile("c/SRC/TREE/Data.txt", "two");
         },
         0},
        {"a second name of its own target",
         [this] {
             makeFile("c/DST/TREE/own.txt", "precious");
             ASSERT_EQ(::link((driveC() + "/DST/TREE/own.txt").c_str(), (driveC() + "/SRC/TREE/own.txt").c_str()),
                       0);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(driveC() + "/SRC");
        fs::remove_all(driveC() + "/DST");
        makeDir("c/DST");
        for (unsigned i = 0; i < GOOD_FILES; ++i) makeFile("c/SRC/TREE/" + goodName(i), goodName(i));
        makeFile("c/SRC/TREE/INNER/deep.txt", "deep");
        c.makeRefused();
        configureDrives("C=" + driveC(), driveC() + "/SRC");
        showPanels("C:\\SRC", "C:\\DST");
        tag(LEFT_PANEL, "TREE");
        auto boxes = run(copyEntries);
        EXPECT_EQ(firstLines(boxes), (std::vector<std::string>{"copy TREE error = SYS0005"}));
        unsigned leftOut = 0;
        for (unsigned i = 0; i < GOOD_FILES; ++i) {
            if (!exists("c/DST/TREE/" + goodName(i)))
                ++leftOut;
            else
                EXPECT_EQ(readFile("c/DST/TREE/" + goodName(i)), goodName(i)) << goodName(i);
        }
        EXPECT_EQ(leftOut, c.goodOnesLeftOut);
        EXPECT_EQ(readFile("c/DST/TREE/INNER/deep.txt"), "deep");
        if (exists("c/DST/TREE/own.txt")) {
            EXPECT_EQ(readFile("c/DST/TREE/own.txt"), "precious");
        }
        for (const auto& entry : fs::directory_iterator(driveC() + "/DST/TREE"))
            EXPECT_NE(entry.path().filename().string().rfind(".korvanel-copy-", 0), 0u) << entry.path();
    }
}

}  // namespace
