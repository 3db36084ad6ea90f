// What the four boxes share: their place on the screen, the frame, saving and
// writing back the cells they cover, the centred text lines and the polling
// cycle of the boxes that wait for the user.
#pragma once

#include "platform/os2.h"

constexpr USHORT BOX_TOP_ROW = 10;
constexpr USHORT BOX_ROW_COUNT = 4;  // rows 10 to 13
constexpr USHORT FIRST_LINE_ROW = 11;
constexpr USHORT SECOND_LINE_ROW = 12;
constexpr USHORT BOX_LEFT_COLUMN = 19;
constexpr USHORT BOX_WIDTH = 42;  // columns 19 to 60
constexpr USHORT BOX_ROW_BYTES = 2 * BOX_WIDTH;
constexpr USHORT TEXT_LEFT_COLUMN = 20;
constexpr USHORT TEXT_WIDTH = 40;  // columns 20 to 59, inside the frame

typedef char BoxRows[BOX_ROW_COUNT][BOX_ROW_BYTES];

// The cells under a message, question or input box, kept by the one call so
// that such boxes nest. The count is what each read was given and what it
// set: 84 before the first read.
struct SavedBox {
    BoxRows rows;
    USHORT count;
};

// Saves rows 10 to 13 from column 19. Each read is given *count and sets it to
// the bytes it read; the next read is given that.
void saveBoxRows(BoxRows rows, USHORT* count);
// Writes count bytes of each saved row back to rows 10 to 13 at column 19.
void restoreBoxRows(const BoxRows rows, USHORT count);

// Sets currentAttribute to colour and draws the double-line frame, which also
// blanks the two text lines.
void drawBoxFrame(BYTE colour);
// Writes text centred inside the frame on row in currentAttribute. A text of
// more than 40 characters is first cut to 40 in the caller's string.
void writeBoxLine(char* text, USHORT row);

// Opens a message, question or input box: saves the cells under it into
// saved (whole rows for the first read), draws the frame in colour and writes
// firstLine.
void openBox(SavedBox& saved, BYTE colour, char* firstLine);

// The wait box's byte count for its reads and writes of state.waitSave. It is
// 84 from process start, so a wait box shown before the defaults are set
// still saves whole rows.
extern USHORT waitSaveCount;

// What one polling cycle of a waiting box read.
enum class BoxInput { Nothing, Key, MouseEvent };

// What a failing polling call does: Report shows the fatal report in a
// further message box and then ends the program; EndAtOnce, used by that
// report's own box, ends at once so that reports never nest without bound.
enum class PollFailure { Report, EndAtOnce };

// One cycle: sleep 10 ms, read a key into keyInfo and, when none was read, a
// mouse event into mouseEvent. A failing call ends the program with exit code 1.
BoxInput pollBoxInput(PollFailure onFailure);

// The message box behind showMessage, with the polling failure mode of its box.
void runMessageBox(char* text, BYTE colour, PollFailure onFailure);
