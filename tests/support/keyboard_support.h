// Helpers of the keyboard and launch tests: both panels listed from real
// folders as at start-up, keys pressed one at a time, and the command row.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "panels/display.h"
#include "input/keyboard.h"
#include "panels/entry.h"
#include "platform/common/screen.h"
#include "tests/support/panels_records.h"
#include "tests/support/fixture.h"

namespace keytest {

// The keypad plus and minus, as the tests call them.
constexpr UCHAR GREY = 0xE0;

class KeyboardTest : public KorvanelTest {
protected:
    // The screen and both panels as start-up leaves them, listed from the
    // current directory (C:\ unless the test chose another).
    static void showPanels() {
        drawScreenFrame();
        refreshPanels();
    }

    // Presses one key and handles it on the test's thread; the result of pollKeyboard.
    static uint16_t press(UCHAR chChar, UCHAR chScan = 0) {
        tb::pushKey(chChar, chScan);
        return pollKeyboard();
    }
    // Types printable text, one key at a time.
    static void type(const std::string& text) {
        for (char c : text) press(UCHAR(c));
    }

    static unsigned promptLength() {
        return unsigned(std::strlen(state.commandLine.commandPrompt));
    }
    // The cells of the text area, from the end of the prompt to column 79.
    static std::string textArea() {
        unsigned p = promptLength();
        return tb::cellsText(24, p, 80 - p);
    }
    // The text area holding text and blanks after it.
    static std::string areaWith(const std::string& text) {
        return text + std::string(80 - promptLength() - text.size(), ' ');
    }
    static USHORT cursorRow() { return cellScreen().cursorRow; }
    static USHORT cursorColumn() { return cellScreen().cursorColumn; }

    // The name of the entry on a list row of a panel.
    static std::string nameOnRow(PanelSide side, unsigned row) {
        const Panel& panel = state.panels[side];
        char name[FILE_NAME_SIZE];
        entryFileName(&panel.entries[panel.topIndex + row - FIRST_LIST_ROW], name);
        return name;
    }
    // The index of the entry named name in a panel, or -1.
    static int indexOf(PanelSide side, const std::string& name) { return entryIndexNamed(side, name); }
    // Moves the bar of the active panel down onto the entry named name.
    static void barOnto(const std::string& name) {
        int index = indexOf(state.activeSide, name);
        ASSERT_GE(index, 0) << name;
        ASSERT_LT(index, int(LIST_ROWS));
        for (int i = 0; i < index; ++i) press(GREY, SCAN_DOWN);
        ASSERT_EQ(state.cursorRow, FIRST_LIST_ROW + unsigned(index));
    }

    // The colour of an entry line, by its tag and whether the bar is on it.
    static BYTE lineColour(bool tagged, bool underBar) {
        const ColourScheme& c = state.colours;
        if (tagged) return underBar ? c.taggedCursorColour : c.taggedColour;
        return underBar ? c.cursorColour : c.panelColour;
    }
    // Attributes of a list row with the entry text of the left and right panel
    // in the given colours, the frame columns in panelColour.
    static std::string listAttributes(BYTE left, BYTE right) {
        BYTE frame = state.colours.panelColour;
        return tb::attributeRun(frame, 1) + tb::attributeRun(left, 38) +
               tb::attributeRun(frame, 2) + tb::attributeRun(right, 38) +
               tb::attributeRun(frame, 1);
    }
};

}  // namespace keytest
