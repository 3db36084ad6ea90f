// The cell screen behind the Vio calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/os2.h"
#include "platform/test/test_backend.h"

namespace tb = testbackend;

namespace {

// Writes, scrolls and reads an 80 by 25 screen through the Vio calls and compares the cells by way
// of the test backend. Rows and columns count from 0, and a cell is a character byte followed by
// an attribute byte. Read calls take the room in the length argument and put the amount delivered
// back into it, so the length must be set before each read.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { tb::install(); }

    static void write(const char* text, USHORT row, USHORT col, BYTE attr) {
        VioWrtCharStrAtt(text, USHORT(std::strlen(text)), row, col, &attr, 0);
    }
    static std::string blanks(unsigned n) { return std::string(n, ' '); }
};

TEST_F(ScreenTest, WritesKeepOrReplaceAttributesAndReadBackExactly) {
    write("Help", 0, 5, 0x71);
    EXPECT_EQ(tb::cellsText(0, 5, 4), "Help");
    // Two hex digits for each cell: the four written ones show 71, and the neighbours at columns 4
    // and 9 keep the 07 of a new screen.
    EXPECT_EQ(tb::cellsAttributes(0, 4, 6), "077171717107");

    VioWrtCharStr("Size", 4, 0, 5, 0);  // characters only: attributes stay
    EXPECT_EQ(tb::cellsText(0, 5, 4), "Size");
    EXPECT_EQ(tb::cellsAttributes(0, 5, 4), "71717171");

    const char blank = '-';
    VioWrtNChar(&blank, 3, 0, 0, 0);
    EXPECT_EQ(tb::cellsText(0, 0, 6), "---  S");

    // The zeroed buffer supplies the end of string that EXPECT_STREQ needs after the four
    // characters asked for.
    char back[8] = {};
    USHORT length = 4;
    EXPECT_EQ(VioReadCharStr(back, &length, 0, 5, 0), 0);
    EXPECT_EQ(length, 4);
    EXPECT_STREQ(back, "Size");
}

TEST_F(ScreenTest, TextRunsOnAcrossRowsAndStopsAtTheEndOfTheScreen) {
    // Columns 77 to 79 take three letters, and the other three go on at column 0 of row 4.
    write("abcdef", 3, 77, 0x17);
    EXPECT_EQ(tb::cellsText(3, 77, 3), "abc");
    EXPECT_EQ(tb::cellsText(4, 0, 3), "def");

    write("xyz", 24, 78, 0x17);  // the last two cells only
    EXPECT_EQ(tb::cellsText(24, 78, 2), "xy");
    // The z that does not fit must not wrap round to the top of the screen.
    EXPECT_EQ(tb::rowText(0).substr(0, 1), " ");

    BYTE attr = 0x4F;
    EXPECT_NE(VioWrtCharStrAtt("lost", 4, 99, 0, &attr, 0), 0);  // row 99 writes nothing
    // Column 80 is one past the last; it must be refused, not carried over into the next row.
    EXPECT_NE(VioWrtCharStrAtt("lost", 4, 0, 80, &attr, 0), 0);
    for (unsigned r = 0; r < 25; ++r) EXPECT_EQ(tb::rowText(r).find("lost"), std::string::npos);

    char cells[8];
    USHORT length = 8;
    // The length counts bytes, two for each cell: 8 asks for four cells, but from column 79 of the
    // last row there is one, hence 2.
    EXPECT_EQ(VioReadCellStr(cells, &length, 24, 79, 0), 0);
    EXPECT_EQ(length, 2);  // only one cell is left on the screen
}

TEST_F(ScreenTest, SavedCellsComeBackExactly) {
    write("under the box", 10, 19, 0x17);
    write("second", 11, 30, 0x1E);
    // 84 bytes hold 42 cells, columns 19 to 60, the same width as the run of # written over them.
    char saved[2][84];
    USHORT lengths[2] = {84, 84};
    for (USHORT r = 0; r < 2; ++r) VioReadCellStr(saved[r], &lengths[r], USHORT(10 + r), 19, 0);
    EXPECT_EQ(lengths[0], 84);
    // Whole rows are kept for comparison, so that damage beside the 42 cells would show too.
    std::string before10 = tb::rowText(10), before11 = tb::rowText(11);
    std::string attrs10 = tb::rowAttributes(10), attrs11 = tb::rowAttributes(11);

    write(std::string(42, '#').c_str(), 10, 19, 0x3F);
    write(std::string(42, '#').c_str(), 11, 19, 0x3F);
    for (USHORT r = 0; r < 2; ++r) VioWrtCellStr(saved[r], lengths[r], USHORT(10 + r), 19, 0);

    EXPECT_EQ(tb::rowText(10), before10);
    EXPECT_EQ(tb::rowText(11), before11);
    EXPECT_EQ(tb::rowAttributes(10), attrs10);
    EXPECT_EQ(tb::rowAttributes(11), attrs11);
}

TEST_F(ScreenTest, ScrollsMoveTheRectangleAndFillWithTheFillCell) {
    for (USHORT r = 3; r <= 5; ++r) write(std::string(1, char('a' + r - 3)).c_str(), r, 1, 0x17);
    const BYTE fill[2] = {' ', 0x17};

    // The arguments are top, left, bottom and right, all inclusive, then the number of lines and
    // the fill cell.
    VioScrollUp(3, 1, 5, 1, 1, fill, 0);
    EXPECT_EQ(tb::cellsText(3, 1, 1) + tb::cellsText(4, 1, 1) + tb::cellsText(5, 1, 1), "bc ");
    EXPECT_EQ(tb::attributeAt(5, 1), 0x17);

    VioScrollDn(3, 1, 5, 1, 1, fill, 0);
    EXPECT_EQ(tb::cellsText(3, 1, 1) + tb::cellsText(4, 1, 1) + tb::cellsText(5, 1, 1), " bc");

    write("0123456789", 24, 10, 0x07);
    const BYTE grey[2] = {' ', 0x07};
    // The rectangle starts at column 13, which holds the 3: that digit falls out, 4 to 9 move one
    // column left, and 0 to 2 stay.
    VioScrollLf(24, 13, 24, 79, 1, grey, 0);
    EXPECT_EQ(tb::cellsText(24, 10, 10), "012456789 ");

    VioScrollUp(0, 0, 24, 79, 25, grey, 0);  // 25 lines clear the screen
    for (unsigned r = 0; r < 25; ++r) {
        EXPECT_EQ(tb::rowText(r), blanks(80));
        EXPECT_EQ(tb::rowAttributes(r), tb::attributeRun(0x07, 80));
    }
}

TEST_F(ScreenTest, ScrollOutsideTheRectangleLeavesTheRestAlone) {
    write("left", 3, 0, 0x17);
    write("right", 3, 41, 0x17);
    write("below", 4, 41, 0x17);
    const BYTE fill[2] = {' ', 0x17};
    // Row 4 moves up over "right", while "left" shares row 3 but lies outside columns 41 to 78.
    VioScrollUp(3, 41, 21, 78, 1, fill, 0);
    EXPECT_EQ(tb::cellsText(3, 0, 4), "left");
    EXPECT_EQ(tb::cellsText(3, 41, 5), "below");
}

TEST_F(ScreenTest, TextCursorAndTeletypeWrites) {
    EXPECT_EQ(VioSetCurPos(24, 5, 0), 0);
    EXPECT_NE(VioSetCurPos(24, 80, 0), 0);  // off the row: the cursor stays
    USHORT row = 0, col = 0;
    VioGetCurPos(&row, &col, 0);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 5);

    write("xxxxxx", 24, 0, 0x1E);
    // Writes at the cursor, left at column 5 above, and moves it on by two to 7.
    VioWrtTTY("ab", 2, 0);
    VioGetCurPos(&row, &col, 0);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(tb::cellsText(24, 4, 4), "xab ");
    EXPECT_EQ(tb::attributeAt(24, 5), 0x1E);  // teletype writes keep the attribute

    // Stepping back one column and writing a blank rubs out the b.
    VioSetCurPos(24, 6, 0);
    VioWrtTTY(" ", 1, 0);
    EXPECT_EQ(tb::cellsText(24, 5, 2), "a ");
}
}  // namespace
