// The terminal description (terminfo), read once at start-up.
//
// Kept apart from the rest because the library's header defines many short
// macros that must not leak into other files.
#pragma once

#include <string>

// Reads the description of $TERM for the terminal on fd; false when there is none.
bool loadTerminfo(int fd);
// A string capability with its padding removed, or "" when the terminal has none.
std::string terminfoString(const char* name);
// A boolean capability (extended ones such as RGB and Tc included).
bool terminfoFlag(const char* name);
// A numeric capability, or -1.
int terminfoNumber(const char* name);
// A parameterised capability filled with up to two numbers.
std::string terminfoFormat(const std::string& capability, int first, int second = 0);
