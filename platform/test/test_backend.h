// The test backend: the real cell screen and host file system, with scripted
// keys and mouse events, a virtual clock, a recorder of started sessions, an
// observable exit and fault injection.
//
// The program under test can run on a thread of its own (startProgram): it
// pauses whenever it waits for input that the script does not hold yet, so the
// test can look at the screen, queue more input and resume it. Code called
// directly from the test's thread instead throws InputExhausted at that point.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace testbackend {

struct RecordedSession {
    std::string pgmName;    // PgmName as the file manager passed it
    std::string pgmInputs;  // PgmInputs as the file manager passed it
    HostCommand command;    // what would run on the host
    USHORT buildResult;     // 0, or why it could not be built
    std::string folder;     // host folder current when it was started
};

// Thrown by DosExit.
struct ProgramExit {
    USHORT code;
};
// Thrown when code called from the test's thread waits for input that was never queued.
struct InputExhausted {};
// Thrown inside a paused program when the test ends it.
struct ProgramAborted {};

// Installs the test backend and resets everything: screen, mouse, queues,
// clock, records, faults. The host file system is configured separately.
void install();

// Input scripts. A key or event is taken only when the code reads it.
void pushKey(UCHAR chChar, UCHAR chScan = 0);
// Printable characters as keys; '\r' is Enter, '\t' Tab, '\x1b' Esc, '\b' Backspace.
void pushText(const std::string& text);
// A mouse event; it becomes readable only after afterEmptyReads reads found the queue empty.
void pushMouse(USHORT fs, USHORT row, USHORT col, unsigned afterEmptyReads = 0);
size_t pendingKeys();
size_t pendingMouseEvents();

// Common keys.
void pushExtendedKey(UCHAR scan);  // a grey key: chChar 0xE0
void pushFunctionKey(unsigned n);  // F1 to F12

// The sleeps of the virtual clock, in milliseconds; each advances it at once.
const std::vector<ULONG>& sleeps();
// Called on the program's thread at every sleep, before the clock advances.
void onSleep(std::function<void(ULONG milliseconds)> hook);

const std::vector<RecordedSession>& sessions();
const std::vector<std::pair<USHORT, USHORT>>& beeps();
const std::string& standardOutput();
std::optional<USHORT> exitCode();

// The nth call (from 1) of the named operation from now on returns error.
// Names are the platform's ("DosCopy") or the host code's own ("copy.write").
void injectFault(const std::string& operation, unsigned nth, USHORT error);
// Called at every call that injectFault can name, on the thread that makes
// it, before its fault is looked up; install() takes it away.
void onCall(std::function<void(const char* operation)> hook);
// Calls of the named operation since install().
unsigned callCount(const std::string& operation);

void setMouseAvailable(bool available);

// The screen as text: the 80 glyphs of a row in UTF-8, CP437 mapped to Unicode.
std::string rowText(unsigned row);
// The glyphs of part of a row.
std::string cellsText(unsigned row, unsigned col, unsigned count);
// The attributes of a row, two hexadecimal digits a cell (160 characters).
std::string rowAttributes(unsigned row);
std::string cellsAttributes(unsigned row, unsigned col, unsigned count);
UCHAR characterAt(unsigned row, unsigned col);
BYTE attributeAt(unsigned row, unsigned col);
// One attribute repeated, in the form rowAttributes uses.
std::string attributeRun(BYTE attribute, unsigned count);

// Running the program on its own thread.
void startProgram(std::function<void()> body);
// Lets the paused program go on until it pauses again or ends.
void resume();
bool programRunning();
// Ends a paused program (it unwinds from where it waits) and joins its thread.
void stopProgram();

}  // namespace testbackend
