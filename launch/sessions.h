// Opening the entry under the cursor bar, and starting sessions.
#pragma once

#include <cstdint>

void openEntry(uint16_t row, uint16_t column);
void startProgram(const char* program, const char* arguments);
void startShellCommand(const char* program, const char* command);
// Starts a user command: command is its template expanded with the entry's
// name; the session is also given the template and the name, so that the
// program gets the entry's host name wherever "%s" stands.
void startUserCommand(const char* templateText, const char* name, const char* command);
// Refuses a command too long for the buffer it would be started from: a
// command cut to fit would be another command.
void refuseOverlongCommand();
