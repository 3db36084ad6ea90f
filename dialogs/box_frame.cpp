// The frame, the saved cells, the text lines and the polling cycle of the boxes.
#include "dialogs/box_frame.h"

#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "dialogs/report.h"

namespace {

// Opens a framed box by saving the screen cells it will cover, then painting the frame and a
// centred first line. The colour given to the frame stays in state.currentCell.currentAttribute,
// which the text lines also use, so the frame must be drawn before them. Boxes that wait call the
// polling cycle in a loop and find the key or mouse details in state.
struct FrameLine {
    char first;
    char middle;
    char last;
};

// Double lines on top and bottom, double sides around a blank inside.
constexpr FrameLine FRAME[BOX_ROW_COUNT] = {
    {char(0xC9), char(0xCD), char(0xBB)},
    {char(0xBA), ' ', char(0xBA)},
    {char(0xBA), ' ', char(0xBA)},
    {char(0xC8), char(0xCD), char(0xBC)},
};

void writeFrameLine(const FrameLine& shape, USHORT row) {
    char line[BOX_WIDTH];
    line[0] = shape.first;
    std::memset(line + 1, shape.middle, BOX_WIDTH - 2);
    line[BOX_WIDTH - 1] = shape.last;
    VioWrtCharStrAtt(line, BOX_WIDTH, row, BOX_LEFT_COLUMN, &state.currentCell.currentAttribute, 0);
}

[[noreturn]] void failPolling(const char* format, PollFailure onFailure) {
    // The report's own box failing again: there is nothing left to show it with.
    if (onFailure == PollFailure::EndAtOnce) endAfterFatalError();
    // The code is formatted before the box opens because that box polls too and overwrites
    // lastReturnCode.
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, format, state.lastReturnCode);
    runMessageBox(state.messageBuffer, state.colours.errorColour, PollFailure::EndAtOnce);
    endAfterFatalError();
}

}  // namespace

USHORT waitSaveCount = BOX_ROW_BYTES;

void saveBoxRows(BoxRows rows, USHORT* count) {
    for (USHORT i = 0; i < BOX_ROW_COUNT; ++i)
        VioReadCellStr(rows[i], count, USHORT(BOX_TOP_ROW + i), BOX_LEFT_COLUMN, 0);
}

void restoreBoxRows(const BoxRows rows, USHORT count) {
    for (USHORT i = 0; i < BOX_ROW_COUNT; ++i)
        VioWrtCellStr(rows[i], count, USHORT(BOX_TOP_ROW + i), BOX_LEFT_COLUMN, 0);
}

void drawBoxFrame(BYTE colour) {
    state.currentCell.currentAttribute = colour;
    for (USHORT i = 0; i < BOX_ROW_COUNT; ++i) writeFrameLine(FRAME[i], USHORT(BOX_TOP_ROW + i));
}

void writeBoxLine(char* text, USHORT row) {
    size_t length = std::strlen(text);
    // At 41 characters the terminator replaces the one at index 40.
    if (length > TEXT_WIDTH) {
        text[TEXT_WIDTH] = '\0';
        length = TEXT_WIDTH;
    }
    if (length == 0) return;
    // Five characters leave 35 spare columns: 17 go to the left, so the text starts at column 37,
    // and the odd one falls to the right.
    USHORT column = USHORT(TEXT_LEFT_COLUMN + (TEXT_WIDTH - length) / 2);
    VioWrtCharStrAtt(text, USHORT(length), row, column, &state.currentCell.currentAttribute, 0);
}

BoxInput pollBoxInput(PollFailure onFailure) {
    state.lastReturnCode = DosSleep(10);
    if (state.lastReturnCode != NO_ERROR)
        failPolling("error putting to sleep = SYS%.4hu", onFailure);

    state.lastReturnCode = KbdCharIn(&state.keyInfo, state.keyboardWait, 0);
    if (state.lastReturnCode != NO_ERROR)
        failPolling("error on character input = SYS%.4hu", onFailure);
    // A key wins over the mouse: the queue is not read in this cycle, and mouseEvent keeps its
    // earlier contents.
    if (state.keyInfo.fbStatus != 0) return BoxInput::Key;

    state.lastReturnCode =
        MouReadEventQue(&state.mouseEvent, &state.mouseReadWait, state.mouseHandle);
    if (state.lastReturnCode != NO_ERROR)
        failPolling("error getting mouse events = SYS%.4hu", onFailure);
    // A zero time is taken to mean that no event was read.
    return state.mouseEvent.time != 0 ? BoxInput::MouseEvent : BoxInput::Nothing;
}

void openBox(SavedBox& saved, BYTE colour, char* firstLine) {
    saved.count = BOX_ROW_BYTES;
    // Saving must come before drawing, or closing the box would write its own frame back.
    saveBoxRows(saved.rows, &saved.count);
    drawBoxFrame(colour);
    writeBoxLine(firstLine, FIRST_LINE_ROW);
}
