// One Copy command never writes two of its entries onto one target: entries
// whose host names differ only in letter case (shown as twin~1.txt, ...) all
// mean one target on the old file system, and the later ones are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/commands.h"
#include "tests/commands/commands_fixture.h"
#include "tests/platform/host/hostfs_support.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

class CopyOneTargetTest : public CommandsTest {};

struct TwinCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // below c/SRC: host name, content
    std::vector<std::string> tags;                           // as the panel shows them
    bool copyTwice;       // the same command again onto what the first one wrote
    Names expectedNames;  // in c/DST
    std::vector<std::pair<std::string, std::string>> expectedFiles;  // below c/DST
    Names expectedBoxes;
};

TEST_F(CopyOneTargetTest, ALaterEntryForATargetTheCommandWroteIsRefused) {
    const TwinCase cases[] = {
        {"three twins",
         {{"twin.txt", "lower"}, {"Twin.txt", "capital"}, {"TWIN.TXT", "upper"}},
         {"twin~1.txt", "twin~2.txt", "twin~3.txt"},
         false,
         {"TWIN.TXT"},
         {{"TWIN.TXT", "upper"}},
         {"copy twin~2.txt error = SYS0005", "copy twin~3.txt error = SYS0005"}},
        {"two twins",
         {{"readme.txt", "lower"}, {"README.TXT", "upper"}},
         {"readme~1.txt", "readme~2.txt"},
         false,
         {"README.TXT"},
         {{"README.TXT", "upper"}},
         {"copy readme~2.txt error = SYS0005"}},
        {"two twins copied again",
         {{"readme.txt", "lower"}, {"README.TXT", "upper"}},
         {"readme~1.txt", "readme~2.txt"},
         true,
         {"README.TXT"},
         {{"README.TXT", "upper"}},
         {"copy readme~2.txt error = SYS0005", "copy readme~2.txt error = SYS0005"}},
        {"twin folders are not merged into one",
         {{"BOX/first.txt", "first"}, {"Box/second.txt", "second"}},
         {"BOX~1", "BOX~2"},
         false,
         {"BOX"},
         {{"BOX/first.txt", "first"}},
         {"copy BOX~2 error = SYS0005"}},
        {"entries of other names all go",
         {{"twin.txt", "lower"}, {"other.txt", "other"}, {"TWIN.TXT", "upper"}},
         {"other.txt", "twin~1.txt", "twin~2.txt"},
         false,
         {"TWIN.TXT", "other.txt"},
         {{"TWIN.TXT", "upper"}, {"other.txt", "other"}},
         {"copy twin~2.txt error = SYS0005"}},
    };
    for (const TwinCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(driveC() + "/SRC");
        fs::remove_all(driveC() + "/DST");
        for (const auto& [name, content] : c.files) makeFile("c/SRC/" + name, content);
        makeDir("c/DST");
        configureDrives("C=" + driveC(), driveC() + "/SRC");
        showPanels("C:\\SRC", "C:\\DST");
        std::vector<SeenBox> boxes;
        for (int round = 0; round < (c.copyTwice ? 2 : 1); ++round) {
            for (const std::string& name : c.tags) tag(LEFT_PANEL, name);
            for (const SeenBox& box : run(copyEntries)) boxes.push_back(box);
        }
        EXPECT_EQ(firstLines(boxes), c.expectedBoxes);
        EXPECT_EQ(sortedHostNames(driveC() + "/DST"), c.expectedNames);
        for (const auto& [name, content] : c.expectedFiles) EXPECT_EQ(readFile("c/DST/" + name), content) << name;
    }
}

// The refusal belongs to one command: the next Copy of a twin writes it.
TEST_F(CopyOneTargetTest, TheNextCommandMayWriteTheTargetAgain) {
    makeFile("c/SRC/readme.txt", "lower");
    makeFile("c/SRC/README.TXT", "upper");
    makeDir("c/DST");
    configureDrives("C=" + driveC(), driveC() + "/SRC");
    showPanels("C:\\SRC", "C:\\DST");
    for (const char* name : {"readme~1.txt", "readme~2.txt"}) {
        SCOPED_TRACE(name);
        tag(LEFT_PANEL, name);
        EXPECT_TRUE(run(copyEntries).empty());
    }
    EXPECT_EQ(sortedHostNames(driveC() + "/DST"), (Names{"README.TXT"}));
    EXPECT_EQ(readFile("c/DST/README.TXT"), "lower");
}

}  // namespace
