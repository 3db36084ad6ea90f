// Row 23 with "long: on": the host name of the entry under the bar where it
// is not the name the panel shows; with the setting off the row stays as the
// design leaves it, empty.
#include <string>
#include <vector>

#include "panels/host_name_row.h"
#include "tests/support/keyboard_support.h"

namespace {

using namespace keytest;
using panels_test::glyphs;

const std::string LONG_NAME = "a file whose name goes on and on beyond the eighty columns of the row, to here.txt";

class HostNameRowTest : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        makeFile("c/Mixed Case Long Name.jpeg");
        makeFile("c/readme.txt");
        makeFile("c/" + LONG_NAME);
        makeFile("c/\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9.txt");  // two letters CP437 lacks, then an accent
        makeDir("c/src/inner");
    }
    // Row 23 as the test backend shows it: its text, then its attributes.
    static std::string row23() { return row(HOST_NAME_ROW) + attributes(HOST_NAME_ROW); }
    // Row 23 holding text (CP437), padded with blanks, in the command line's colour.
    static std::string rowWith(const std::string& text) {
        return glyphs(text + std::string(80 - text.size(), ' ')) + tb::attributeRun(0x07, 80);
    }
};

TEST_F(HostNameRowTest, WithLongOnRow23ShowsTheHostNameWhereItDiffersFromTheShownName) {
    state.settings.showHostNames = 1;
    showPanels();
    struct RowCase {
        const char* entry;  // as the panel shows it
        std::string row;    // row 23 with the bar on it
    };
    const RowCase cases[] = {
        {"SRC", rowWith("src")},  // a directory's real name in lower case
        {"mixedc~1.jpe", rowWith("Mixed Case Long Name.jpeg")},
        {"readme.txt", rowWith("")},  // the same name: nothing to tell
        {"afilew~1.txt", rowWith(LONG_NAME.substr(0, 79) + "\xAF")},
        {"caf\x82~1.txt", rowWith("?? caf\x82.txt")},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.entry);
        press(GREY, SCAN_HOME);
        barOnto(c.entry);
        EXPECT_EQ(row23(), c.row);
    }
    // Into SRC: the parent entry under the bar tells nothing, its one folder does.
    press(GREY, SCAN_HOME);
    barOnto("SRC");
    press(0x0D);
    EXPECT_EQ(nameOnRow(LEFT_PANEL, state.cursorRow), "..");
    EXPECT_EQ(row23(), rowWith(""));
    press(GREY, SCAN_DOWN);
    EXPECT_EQ(row23(), rowWith("inner"));
    // The right panel's bar shows the right panel's entries.
    press(0x09);
    press(GREY, SCAN_HOME);
    barOnto("mixedc~1.jpe");
    EXPECT_EQ(row23(), rowWith("Mixed Case Long Name.jpeg"));
}

// Off, the default: the screen is the design's. Only row 23 differs from the
// same screen with the setting on, and it is the cleared row.
TEST_F(HostNameRowTest, WithLongOffTheScreenIsTheDesignsAndRow23StaysEmpty) {
    ASSERT_EQ(state.settings.showHostNames, 0) << "off by default";
    showPanels();
    barOnto("mixedc~1.jpe");
    std::vector<std::string> off = screenRows();
    EXPECT_EQ(off[HOST_NAME_ROW], rowWith(""));

    state.settings.showHostNames = 1;
    press(GREY, SCAN_UP);
    press(GREY, SCAN_DOWN);
    std::vector<std::string> on = screenRows();
    EXPECT_EQ(on[HOST_NAME_ROW], rowWith("Mixed Case Long Name.jpeg"));
    for (unsigned r = 0; r < SCREEN_ROWS; ++r) {
        if (r == HOST_NAME_ROW) continue;
        EXPECT_EQ(on[r], off[r]) << "row " << r;
    }

    // Turned off again (as F10 would): the row is emptied at the next move.
    state.settings.showHostNames = 0;
    press(GREY, SCAN_UP);
    press(GREY, SCAN_DOWN);
    EXPECT_EQ(screenRows(), off);
}

}  // namespace
