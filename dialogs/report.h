// Reporting failures through the message box, and ending the program.
#pragma once

#include "platform/os2.h"

// Formats format (with one %hu conversion for the error number) into
// messageBuffer and shows it in errorColour.
void reportError(const char* format, USHORT code);
// The same for a format with a %s for a name before the error number.
void reportNameError(const char* format, const char* name, USHORT code);
// Reports that the configuration file configPath cannot be opened or read.
void reportUnreadableConfiguration();
// The same for a configuration file at another path (one that cannot be made).
void reportUnusableConfiguration(const char* path);
// Reports and, once the box is dismissed, ends the program with exit code 1.
[[noreturn]] void reportFatal(const char* format, USHORT code);
// Ends the program with exit code 1 after the box of a fatal error, whose
// text (in messageBuffer) is kept to be written on standard error once the
// terminal is restored.
[[noreturn]] void endAfterFatalError();
// Ends the process with the exit code; nothing is restored.
[[noreturn]] void endProgram(USHORT exitCode);
