// Panels filled by hand on the drawn frame, for the tests of the cursor bar and of tags.
#pragma once

#include <string>
#include <vector>

#include "panels/cursor.h"
#include "panels/display.h"
#include "tests/support/fixture.h"
#include "tests/support/panels_records.h"

namespace panels_test {

// Every row's text and attributes, to show that nothing changed.
inline std::vector<std::string> screenSnapshot() {
    std::vector<std::string> rows;
    for (unsigned r = 0; r < SCREEN_ROWS; ++r) rows.push_back(tb::rowText(r) + tb::rowAttributes(r));
    return rows;
}

class PanelCursorTest : public KorvanelTest {
protected:
    // Draws the frame and a panel of count numbered records with the bar on row 3.
    void showPanel(PanelSide side, unsigned count) {
        drawScreenFrame();
        fillPanel(side, count);
        state.activeSide = side;
        state.cursorRow = FIRST_LIST_ROW;
        state.cursorColumn = side == LEFT_PANEL ? 1 : 41;
        redrawPanel(side);
    }
    // Puts the bar on a row the way the input code does.
    static void barTo(uint16_t row) {
        drawCursorNormal();
        state.cursorRow = row;
        drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    }
    // The left panel shows entries first.. on rows 3 to 21, the bar on barRow.
    void expectLeftListShows(unsigned first, unsigned barRow) {
        for (unsigned row = FIRST_LIST_ROW; row <= LAST_LIST_ROW; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(tb::rowText(row),
                      listRow(shown(numberedRecord(first + row - FIRST_LIST_ROW)), glyphs(BLANK_LINE)));
            BYTE colour = row == barRow ? 0x67 : 0x17;
            EXPECT_EQ(tb::rowAttributes(row),
                      tb::attributeRun(0x17, 1) + tb::attributeRun(colour, 38) +
                          tb::attributeRun(0x17, 41));
        }
    }
};

}  // namespace panels_test
