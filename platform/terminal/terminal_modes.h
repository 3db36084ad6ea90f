// The terminal's modes while the program runs, and their restoration.
//
// While the program runs the terminal reads keys one by one without echo, is
// in application keypad mode, reports the mouse (any motion, SGR form) and
// sends Alt+key as Esc and the key (xterm's meta-sends-escape); where it
// speaks the kitty keyboard protocol, it is asked to report every key as a code.
// Every way out (the normal exit, a fatal error, SIGTERM, SIGHUP, SIGINT,
// SIGQUIT and the crash signals) gives the terminal its modes back. The
// terminating signals are raised again afterwards so the process still dies
// of them; the crash signals run on an alternate stack and are handed on to
// the action that was in place before (a sanitizer's report, or the default).
#pragma once

#include <signal.h>

#include <csignal>
#include <cstddef>
#include <string>

// The signals after which the terminal gets its modes back before the process
// ends: what stops the program from outside, and the crashes. A started
// program must not inherit their handlers.
constexpr int TERMINATING_SIGNALS[] = {SIGTERM, SIGHUP,  SIGINT, SIGQUIT, SIGSEGV,
                                       SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Opens the controlling terminal; false when there is none.
bool openTerminal();
// The terminal's file descriptor, for reading and writing.
int terminalFd();
// The terminal's size in cells; false when it cannot be told.
bool terminalSize(unsigned& rows, unsigned& columns);

// Sets the byte strings that switch the terminal's keypad mode (from its
// description), used from then on by enterProgramModes and the restore; an
// empty one stands for the common ESC = / ESC > form.
void setKeypadSequences(const std::string& on, const std::string& off);
// Raw input and the program's modes; asks whether the kitty protocol is
// there. again: set them even if they are on (after the process was stopped
// and continued, whoever had the terminal meanwhile may have changed them).
void enterProgramModes(bool again = false);
// Back to the modes the terminal had before (a session runs in between, or the
// process was stopped).
void leaveProgramModes();
// The bytes to send once the terminal has answered the keyboard-protocol
// query: they push the flags that make it report every key, keypad keys
// included, as a code. The caller writes them in order with its other output
// and then notes them pushed, so that they are popped on the way out.
const char* kittyFlagsPush();
void noteKittyFlagsPushed();
bool kittyFlagsPushed();

// Leaves the program's modes and puts the cursor on a fresh line below the
// grid, then writes what writeStandardOutput held back. Safe in a signal
// handler; does nothing the second time.
void restoreTerminalForExit();

// Standard output: held back while the program's screen is on the same
// terminal (so it does not scribble over the grid) and written after the
// terminal is restored; written at once otherwise. False when a write at once
// failed (a full disk, a closed pipe).
bool writeStandardOutput(const char* text, size_t length);

// Installs the handlers of the terminating, crash, stop and resize signals.
void installTerminalSignalHandlers();
// The read end of a pipe that becomes readable when a signal asks for work.
int signalWakeFd();
// Whether the terminal was resized, or the process continued after a stop,
// since the last call.
bool takeResizeRequest();
bool takeResumeRequest();

// Shows prompt and waits for one key, without echo, eating the rest of its
// escape sequence. The terminal reads keys one by one before the prompt
// shows, so a key pressed as soon as it appears is taken.
void waitForOneKey(const char* prompt);

// Writes all bytes to the terminal, unless a signal handler is restoring it.
// Callers take turns (the backend's output lock): one write at a time.
void writeTerminal(const std::string& bytes);

