// Turns a STARTDATA record into a host program with its arguments.
//
// "cmd.exe" and "command.com" with "/C " and a command run the command with the
// user's shell; a trailing " & pause" asks for the pause after it; "e.exe" is
// the user's editor; any other name is a host program found on PATH, given its
// argument string as one argument. Words that name entries of the current
// directory by their short names become the entries' host names, quoted where a
// shell runs them.
#pragma once

#include "platform/backend.h"

// 0, or an error number (2 when the program cannot be found).
USHORT buildHostCommand(const STARTDATA& data, HostCommand& command);
