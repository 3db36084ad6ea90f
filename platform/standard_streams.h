// The standard streams and the end of the process before any backend is
// installed. --help, --version and a refused option are answered with these
// alone, so that nothing touches the terminal or its modes.
#pragma once

#include "platform/os2.h"

enum : USHORT { STANDARD_OUTPUT = 1, STANDARD_ERROR = 2 };

// Makes the program's own path (its real path) known to DosGetModName.
void StdQueryProgramPath();
// Writes the text to STANDARD_OUTPUT or STANDARD_ERROR; 0 or an error number.
USHORT StdWrite(USHORT stream, const CHAR* text);
// Ends the process with this exit code once what was written has gone out.
[[noreturn]] void StdExit(USHORT code);

// Keeps the text of a fatal error's box (CP437, cut to EXIT_NOTE_SIZE - 1
// characters) for the end of the process: once the terminal is restored, it
// is written as one line on STANDARD_ERROR with the exit code, where the
// user can still read it after the program has gone. "" keeps none.
constexpr unsigned EXIT_NOTE_SIZE = 128;
void StdKeepExitNote(const CHAR* text);
// The kept text; "" when none.
const CHAR* StdExitNote();
// Writes "korvanel: TEXT (exit code N)" to STANDARD_ERROR when a text is
// kept; called by the backend as the process ends.
void StdWriteExitNote(USHORT code);
