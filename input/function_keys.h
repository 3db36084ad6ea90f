// F1 to F12 and Alt+F1 to Alt+F12.
#pragma once

#include <cstddef>

void runFunctionKey();
void runUserCommandKey();
// Expands a user command template: "%s" the name ("./" before a name that
// begins with "-" where it begins a word), "%%" a percent sign. Never
// reads anything but the one name and never writes past capacity. False, and
// out empty, when the command does not fit: a cut command would be another one.
bool expandUserCommand(const char* templateText, const char* name, char* out, size_t capacity);
