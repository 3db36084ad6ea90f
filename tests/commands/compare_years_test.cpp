// Comp on files of the years whose two shown digits repeat those of earlier
// years (2080 to 2107 show as 80 to 99 and 00 to 07): the later file is the
// one tagged, whatever its date shows.
#include <string>
#include <vector>

#include "commands/commands.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;

class CompareYears : public CommandsTest {};

TEST_F(CompareYears, TheLaterYearIsNewerAcrossTheCenturiesTheDigitsRepeat) {
    struct Case {
        int leftYear;
        int rightYear;
        const char* newer;  // "left", "right" or "" for the same time
    };
    const Case cases[] = {
        {2085, 1990, "left"},  {1990, 2085, "right"}, {2080, 1980, "left"},
        {2099, 2079, "left"},  {2100, 2050, "left"},  {2007, 2107, "right"},
        {2085, 2084, "left"},  {2085, 2085, ""},      {1999, 2000, "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.leftYear) + " against " + std::to_string(c.rightYear));
        makeFile("c/L/DATED.TXT", "d");
        makeFile("c/R/DATED.TXT", "d");
        setModified("c/L/DATED.TXT", c.leftYear, 6, 15, 12, 0);
        setModified("c/R/DATED.TXT", c.rightYear, 6, 15, 12, 0);
        showPanels("C:\\L", "C:\\R");

        std::vector<SeenBox> boxes = run(compareDirectories);

        std::string newer = c.newer;
        const std::vector<std::string> dated = {"dated.txt"};
        EXPECT_EQ(taggedNames(LEFT_PANEL), newer == "left" ? dated : std::vector<std::string>{});
        EXPECT_EQ(taggedNames(RIGHT_PANEL), newer == "right" ? dated : std::vector<std::string>{});
        EXPECT_EQ(boxes.size(), newer.empty() ? 1u : 0u);  // "the directories appear to be identical"
    }
}

}  // namespace
