// Find's pattern matches an entry by its short name, as it always did, or by
// its host name with letter case ignored; every match is shown by its path of
// short names.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/commands/commands_fixture.h"
#include "tests/platform/host/hostfs_support.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

std::string foundText(unsigned count) { return "total number of file(s) found = " + std::to_string(count); }

class FindHostNamesTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        makeFile("c/Mixed Case Long Name.jpeg", "1");
        makeFile("c/photos/Another Case.JPEG", "2");
        makeFile("c/photos/plain.jpe", "3");
        makeFile("c/photos/caf\xC3\xA9 au lait.txt", "4");  // café au lait
        makeFile("c/notes.txt", "5");
        showPanels("C:\\", "C:\\");
    }
    // Every match of the pattern, each answered with Y.
    Names matches(const std::string& pattern) {
        std::vector<Answer> yes(10, Answer::press('y'));
        auto boxes = find(pattern, yes);
        Names shown = questions(boxes);
        EXPECT_EQ(boxes.back().first, foundText(unsigned(shown.size()))) << pattern;
        return shown;
    }
};

TEST_F(FindHostNamesTest, APatternFindsEntriesByTheirHostNamesCaseIgnoredShownByShortNames) {
    struct FindCase {
        const char* pattern;
        Names shown;
    };
    const FindCase cases[] = {
        // By the host names only: the short names end in .JPE.
        {"*.jpeg", {"\\MIXEDC~1.JPE", "\\PHOTOS\\ANOTHE~1.JPE"}},
        {"*case*", {"\\MIXEDC~1.JPE", "\\PHOTOS\\ANOTHE~1.JPE"}},
        {"mixed*.jpeg", {"\\MIXEDC~1.JPE"}},
        {"* au *", {"\\PHOTOS\\CAF\xC3\x89" "AU~1.TXT"}},
        {"caf\x82*", {"\\PHOTOS\\CAF\xC3\x89" "AU~1.TXT"}},  // é of the pattern, é of the host name
        // By the short names, as before: a short name and a host name alike.
        {"*.jpe", {"\\MIXEDC~1.JPE", "\\PHOTOS\\ANOTHE~1.JPE", "\\PHOTOS\\PLAIN.JPE"}},
        {"mixedc~1.jpe", {"\\MIXEDC~1.JPE"}},
        {"notes.txt", {"\\NOTES.TXT"}},
        // Matched either way, an entry is shown once.
        {"*a*", {"\\MIXEDC~1.JPE", "\\PHOTOS\\ANOTHE~1.JPE", "\\PHOTOS\\PLAIN.JPE",
                 "\\PHOTOS\\CAF\xC3\x89" "AU~1.TXT"}},
        {"*.gif", {}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        Names shown = matches(c.pattern);
        Names sortedShown = shown, sortedExpected = c.shown;
        std::sort(sortedShown.begin(), sortedShown.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedShown, sortedExpected);
    }
}

// Only Find looks at host names: the panel's own listing and the other
// searches match short names alone.
TEST_F(FindHostNamesTest, OtherSearchesStillMatchShortNamesOnly) {
    EXPECT_EQ(searchNames("*.JPEG"), Names{});
    EXPECT_EQ(searchNames("*CASE*"), Names{});
    EXPECT_EQ(searchNames("*.JPE"), Names{"MIXEDC~1.JPE"});
}

}  // namespace
