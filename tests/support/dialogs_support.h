// Helpers of the box tests: a busy screen to draw over, snapshots of it, and
// the rows a box is expected to show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/screen.h"
#include "platform/test/test_backend.h"

namespace boxtest {

namespace tb = testbackend;

// Every cell a different character (ASCII letters and digits, so that a
// string index is a column) and a different attribute, so that a cell that is
// written back shifted, short or in the wrong colour shows.
inline void paintBusyScreen() {
    static const char GLYPHS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
    for (USHORT row = 0; row < SCREEN_ROWS; ++row) {
        char cells[2 * SCREEN_COLUMNS];
        for (unsigned col = 0; col < SCREEN_COLUMNS; ++col) {
            unsigned n = row * SCREEN_COLUMNS + col;
            cells[2 * col] = GLYPHS[n % (sizeof GLYPHS - 1)];
            cells[2 * col + 1] = char(0x10 + n % 0xEF);
        }
        VioWrtCellStr(cells, sizeof cells, row, 0, 0);
    }
}

// The whole screen, characters and attributes, row by row.
struct Snapshot {
    std::vector<std::string> text;
    std::vector<std::string> attributes;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot takeSnapshot() {
    Snapshot s;
    for (unsigned row = 0; row < SCREEN_ROWS; ++row) {
        s.text.push_back(tb::rowText(row));
        s.attributes.push_back(tb::rowAttributes(row));
    }
    return s;
}

// Compares two snapshots row by row, so that a failure names the row.
inline void expectSameScreen(const Snapshot& actual, const Snapshot& expected) {
    for (unsigned row = 0; row < SCREEN_ROWS; ++row) {
        EXPECT_EQ(actual.text[row], expected.text[row]) << "characters of row " << row;
        EXPECT_EQ(actual.attributes[row], expected.attributes[row]) << "attributes of row " << row;
    }
}

inline std::string repeat(const std::string& glyph, unsigned count) {
    std::string out;
    for (unsigned i = 0; i < count; ++i) out += glyph;
    return out;
}

// The 40 cells inside the frame with text centred in them (text of ASCII).
inline std::string centred(const std::string& text) {
    size_t left = (40 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(40 - left - text.size(), ' ');
}

// The 42 cells of each box row: frame and inside.
inline std::string frameTop() { return "╔" + repeat("═", 40) + "╗"; }
inline std::string frameBottom() { return "╚" + repeat("═", 40) + "╝"; }
inline std::string frameLine(const std::string& inside) { return "║" + inside + "║"; }

// The four rows of a box with the two lines of text (already centred or placed).
inline std::vector<std::string> boxRows(const std::string& line11, const std::string& line12) {
    return {frameTop(), frameLine(line11), frameLine(line12), frameBottom()};
}

inline const std::string& messagePrompt() {
    static const std::string prompt = "click or press any key when ready ...";
    return prompt;
}

// The inside of the message box's second line: the prompt from column 22.
inline std::string promptLine() { return "  " + messagePrompt() + " "; }

// The glyphs of a row, one UTF-8 sequence a cell.
inline std::vector<std::string> glyphs(const std::string& row) {
    std::vector<std::string> cells;
    for (char c : row) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) cells.emplace_back();
        cells.back() += c;
    }
    return cells;
}

// Row r of under with the box's 42 cells in place.
inline std::string rowWithBox(const Snapshot& under, unsigned row, const std::string& box) {
    std::vector<std::string> cells = glyphs(under.text[row]);
    std::string out;
    for (unsigned col = 0; col < 19; ++col) out += cells[col];
    out += box;
    for (unsigned col = 61; col < cells.size(); ++col) out += cells[col];
    return out;
}

inline std::string attributesWithBox(const Snapshot& under, unsigned row, BYTE colour) {
    return under.attributes[row].substr(0, 38) + tb::attributeRun(colour, 42) +
           under.attributes[row].substr(122);
}

// Expects rows 10 to 13 of shown to hold the box over under, in colour.
inline void expectBoxIn(const Snapshot& shown, const Snapshot& under,
                        const std::vector<std::string>& box, BYTE colour) {
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(shown.text[10 + i], rowWithBox(under, 10 + i, box[i])) << "row " << 10 + i;
        EXPECT_EQ(shown.attributes[10 + i], attributesWithBox(under, 10 + i, colour))
            << "attributes of row " << 10 + i;
    }
    // Nothing outside the box has changed.
    for (unsigned row = 0; row < SCREEN_ROWS; ++row) {
        if (row >= 10 && row <= 13) continue;
        EXPECT_EQ(shown.text[row], under.text[row]) << "row " << row;
        EXPECT_EQ(shown.attributes[row], under.attributes[row]) << "attributes of row " << row;
    }
}

// The same for the screen as it is now.
inline void expectBox(const Snapshot& under, const std::vector<std::string>& box, BYTE colour) {
    expectBoxIn(takeSnapshot(), under, box, colour);
}

inline USHORT cursorRow() { return cellScreen().cursorRow; }
inline USHORT cursorColumn() { return cellScreen().cursorColumn; }

}  // namespace boxtest
