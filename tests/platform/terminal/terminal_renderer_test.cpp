// The terminal renderer: what it sends for the cells, and how little for a change.
#include "platform/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/common/cp437.h"

namespace {

// Renders whole cell screens and examines the bytes produced, either as they are or with the
// escape sequences removed. A renderer remembers what it last sent, so the tests of changes render
// once to establish that picture, clear the string, change something and render again to measure
// the difference.
CellScreen blankScreen(BYTE attribute = 0x07) {
    CellScreen s{};
    for (auto& row : s.cells)
        for (auto& cell : row) cell = {' ', attribute};
    return s;
}

// The text left when every escape sequence is taken out.
std::string withoutSequences(const std::string& bytes) {
    // On an escape byte the index steps to '[', then stops just before the first byte from 0x40 to
    // 0x7E, which ends the sequence: of \x1b[93mA only A is left.
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') {
            text += bytes[i];
            continue;
        }
        ++i;  // '['
        while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7E)) ++i;
        ++i;  // the final byte
    }
    return text;
}

TEST(TerminalRenderer, EveryCodeShowsAsItsGlyphAndNoControlByteGetsThrough) {
    CellScreen s = blankScreen();
    std::string expected;
    for (int code = 0; code < 256; ++code) {
        s.cells[code / 80][code % 80] = {UCHAR(code), 0x07};
        appendUtf8(expected, cp437ToUnicode(uint8_t(code)));
    }
    TerminalRenderer r(paletteAnsiCapabilities());
    std::string out;
    r.render(s, out);
    // Moves between rows must be escape sequences for the 256 glyphs to be found as one unbroken
    // run across the row ends.
    std::string text = withoutSequences(out);
    // Rows 0 to 3 hold the 256 codes, then blanks.
    EXPECT_NE(text.find(expected), std::string::npos);
    // The bytes are read as unsigned, since the UTF-8 bytes from 0x80 up could be negative as
    // plain char and fail the comparison.
    for (unsigned char c : text) EXPECT_GE(c, 0x20) << "control byte " << int(c);
}

TEST(TerminalRenderer, OnlyChangedCellsAreSent) {
    CellScreen s = blankScreen();
    TerminalRenderer r(paletteAnsiCapabilities());
    std::string first;
    r.render(s, first);
    EXPECT_GT(first.size(), 2000u);

    std::string none;
    r.render(s, none);
    EXPECT_EQ(none, "");

    // Attribute 0x1E holds foreground 14 in its low half, sent as 93, and background 1 in its high
    // half, sent as 44.
    s.cells[12][40] = {0xC9, 0x1E};
    std::string one;
    r.render(s, one);
    EXPECT_LT(one.size(), 40u);
    EXPECT_NE(one.find("\xe2\x95\x94"), std::string::npos);  // the glyph of 0xC9
    EXPECT_NE(one.find("\x1b[93m"), std::string::npos);      // yellow: bright brown
    EXPECT_NE(one.find("\x1b[44m"), std::string::npos);      // on blue
}

TEST(TerminalRenderer, ACursorBarMoveCostsTensOfBytes) {
    CellScreen s = blankScreen(0x1B);
    for (int col = 1; col <= 38; ++col) s.cells[5][col] = {'a', 0x30};
    TerminalRenderer r(paletteAnsiCapabilities());
    std::string out;
    r.render(s, out);
    for (int col = 1; col <= 38; ++col) {
        s.cells[5][col].attribute = 0x1B;
        s.cells[6][col].attribute = 0x30;
    }
    out.clear();
    r.render(s, out);
    // Two rows of 38 cells change, which makes 76 letters and blanks and leaves under 124 bytes
    // for colours and cursor moves.
    EXPECT_LT(out.size(), 200u);
}

TEST(TerminalRenderer, TheTerminalCursorFollowsTheTextCursor) {
    CellScreen s = blankScreen();
    TerminalRenderer r(paletteAnsiCapabilities());
    std::string out;
    r.render(s, out);
    s.cursorRow = 24;
    s.cursorColumn = 5;
    out.clear();
    r.render(s, out);
    // The sequence counts from 1, so row 24 and column 5 are sent as 25;6.
    EXPECT_EQ(out, "\x1b[25;6H");
}

TEST(TerminalRenderer, ColoursForTerminalsWithFewerColours) {
    struct Case {
        const char* what;
        int colours;
        bool blinkForBright;
        BYTE attribute;
        std::string mustHold;
    };
    const Case cases[] = {
        {"bright foreground in 16 colours", 16, false, 0x0F, "\x1b[97m\x1b[40m"},
        {"bright background in 16 colours", 16, false, 0x90, "\x1b[30m\x1b[104m"},
        {"bright foreground in 8 colours is bold", 8, false, 0x0E, "\x1b[1m\x1b[33m\x1b[40m"},
        {"bright background on the Linux console is blink", 8, true, 0xC0,
         "\x1b[5m\x1b[30m\x1b[41m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalCapabilities caps = paletteAnsiCapabilities();
        caps.colours = c.colours;
        caps.brightBackgroundByBlink = c.blinkForBright;
        TerminalRenderer r(caps);
        CellScreen s = blankScreen();
        s.cells[0][0] = {'x', c.attribute};
        std::string out;
        r.render(s, out);
        EXPECT_NE(out.find(c.mustHold + "x"), std::string::npos);
    }
    // CGA keeps blue in bit 0 and red in bit 2, ANSI the reverse; the bright bit 3 stays. So 6
    // (110) becomes 3 (011) and 12 (8 + 4) becomes 9 (8 + 1).
    EXPECT_EQ(ansiColourForCga(1), 4);   // blue
    EXPECT_EQ(ansiColourForCga(6), 3);   // brown
    EXPECT_EQ(ansiColourForCga(12), 9);  // light red
}

TEST(TerminalRenderer, TheNoticeIsCutToTheWidthAndARepaintFollows) {
    TerminalRenderer r(paletteAnsiCapabilities());
    CellScreen s = blankScreen();
    std::string out;
    r.render(s, out);
    out.clear();
    r.renderNotice("Please make it larger", 10, out);
    // A width of 10 gives 9 characters: the last column is left free.
    EXPECT_EQ(withoutSequences(out), "Please ma");
    out.clear();
    r.render(s, out);
    EXPECT_GT(withoutSequences(out).size(), 1999u);  // every cell again
}

}  // namespace
