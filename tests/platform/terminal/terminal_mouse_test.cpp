// The terminal's mouse reports: SGR reports and the events they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_keys.h"
#include "tests/platform/terminal/terminal_keys_support.h"

namespace {

// Feeds byte strings to decodeTerminalInput and checks the tokens that come back. The tables pair
// a report with the flags and position it must give; further tests cover reports to be dropped, a
// report cut short and a burst of reports mixed with a key. A report names the column before the
// row and counts both from 1, while row and col here count from 0, so 10;5 becomes row 4, column
// 9.
struct MouseCase {
    const char* what;
    std::string bytes;
    USHORT fs;
    USHORT row;
    USHORT col;
};

// In the legacy form the button code and each coordinate travel as single bytes with 32 added:
// char(67) is code 35, motion without a button, and char(33 + 9) is column 10, so col 9. A release
// there is code 3 and names no button. The report for 80;25 is the last position on the grid.
const MouseCase EVENTS[] = {
    {"motion without button", "\x1b[<35;10;5M", 1, 4, 9},
    {"motion with left button", "\x1b[<32;10;5M", 2, 4, 9},
    {"left pressed", "\x1b[<0;1;1M", 4, 0, 0},
    {"motion with right button", "\x1b[<34;80;25M", 8, 24, 79},
    {"right pressed", "\x1b[<2;41;4M", 16, 3, 40},
    {"left released", "\x1b[<0;41;4m", 0, 3, 40},
    {"right released", "\x1b[<2;41;4m", 0, 3, 40},
    {"left pressed with Shift", "\x1b[<4;3;3M", 4, 2, 2},
    {"motion with middle button as plain motion", "\x1b[<33;7;8M", 1, 7, 6},
    {"legacy left press", std::string("\x1b[M") + char(32) + char(33 + 9) + char(33 + 4), 4, 4, 9},
    {"legacy release", std::string("\x1b[M") + char(35) + char(33) + char(33), 0, 0, 0},
    {"legacy motion", std::string("\x1b[M") + char(67) + char(33 + 2) + char(33 + 1), 1, 1, 2},
    {"wheel up", "\x1b[<64;10;5M", MOUSE_WHEEL_UP, 4, 9},
    {"wheel down", "\x1b[<65;50;12M", MOUSE_WHEEL_DOWN, 11, 49},
    {"wheel down with Ctrl", "\x1b[<81;50;12M", MOUSE_WHEEL_DOWN, 11, 49},
    {"legacy wheel up", std::string("\x1b[M") + char(96) + char(33 + 3) + char(33 + 2),
     MOUSE_WHEEL_UP, 2, 3},
};

TEST(TerminalMouse, ReportsBecomeEvents) {
    for (const MouseCase& c : EVENTS) {
        SCOPED_TRACE(c.what);
        InputToken t = decodeTerminalInput(c.bytes, TerminalFlavour::Standard, false);
        ASSERT_EQ(t.kind, InputKind::Mouse);
        EXPECT_EQ(t.length, c.bytes.size());
        EXPECT_EQ(t.mouse.fs, c.fs);
        EXPECT_EQ(t.mouse.row, c.row);
        EXPECT_EQ(t.mouse.col, c.col);
    }
}

TEST(TerminalMouse, EventsWithoutMeaningHereAreDropped) {
    // Just what and bytes are read here; the zeros fill the remaining fields. The grid ends at
    // column 80 and row 25, so 81 and 26 are the first values outside it.
    const MouseCase dropped[] = {
        {"column beyond the grid", "\x1b[<35;81;5M", 0, 0, 0},
        {"row beyond the grid", "\x1b[<0;10;26M", 0, 0, 0},
        {"column 0", "\x1b[<0;0;5M", 0, 0, 0},
        {"wheel tilted left", "\x1b[<66;10;5M", 0, 0, 0},
        {"wheel tilted right", "\x1b[<67;10;5M", 0, 0, 0},
        {"middle pressed", "\x1b[<1;10;5M", 0, 0, 0},
        {"middle released", "\x1b[<1;10;5m", 0, 0, 0},
        {"button 8", "\x1b[<128;10;5M", 0, 0, 0},
    };
    for (const MouseCase& c : dropped) expectSkipped(c.what, c.bytes);
}

TEST(TerminalMouse, ReportSplitAcrossReadsWaitsAndThenDecodes) {
    const std::string report = "\x1b[<2;41;14M";
    // Every proper prefix is tried, from the lone escape byte up to the report without its final
    // M.
    for (size_t cut = 1; cut < report.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(decodeTerminalInput(report.substr(0, cut), TerminalFlavour::Standard, false).kind,
                  InputKind::Incomplete);
    }
    InputToken t = decodeTerminalInput(report, TerminalFlavour::Standard, false);
    ASSERT_EQ(t.kind, InputKind::Mouse);
    EXPECT_EQ(t.mouse.fs, 16);
    EXPECT_EQ(t.mouse.row, 13);
    EXPECT_EQ(t.mouse.col, 40);
}

TEST(TerminalMouse, ABurstOfReportsAndKeysKeepsItsOrder) {
    const std::string burst =
        "\x1b[<35;2;4M\x1b[<35;3;4M"
        "x"
        "\x1b[<0;3;4M\x1b[<0;3;4m";
    std::vector<InputToken> tokens;
    for (size_t at = 0; at < burst.size();) {
        InputToken t = decodeTerminalInput(std::string_view(burst).substr(at),
                                           TerminalFlavour::Standard, true);
        ASSERT_NE(t.kind, InputKind::Incomplete);
        // The token's length moves the loop on, so each token must take up at least one byte.
        at += t.length;
        tokens.push_back(t);
    }
    ASSERT_EQ(tokens.size(), 5u);
    const InputKind kinds[] = {InputKind::Mouse, InputKind::Mouse, InputKind::Key, InputKind::Mouse,
                               InputKind::Mouse};
    const USHORT fs[] = {1, 1, 0, 4, 0};
    const USHORT cols[] = {1, 2, 0, 2, 2};
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, kinds[i]) << i;
        // The key at index 2 has no mouse data, so the zeros there in fs and cols are never
        // compared.
        if (kinds[i] != InputKind::Mouse) continue;
        EXPECT_EQ(tokens[i].mouse.fs, fs[i]) << i;
        EXPECT_EQ(tokens[i].mouse.col, cols[i]) << i;
        EXPECT_EQ(tokens[i].mouse.row, 3) << i;
    }
    EXPECT_EQ(tokens[2].key.chChar, 'x');
}

}  // namespace
