// Turns a STARTDATA record into a host program with its arguments.
//
// "cmd.exe" and "command.com" with "/C " and a command run the command with the
// user's shell; a trailing " & pause" asks for the pause after it; "e.exe" is
// the user's editor; any other name is a host program found on PATH, given its
// argument string as one argument. Words that name entries of the current
// directory by their short names become the entries' host names, quoted where a
// shell runs them (on a typed line only a word written exactly as the panel
// shows the entry, and never one that begins with "-"). A user command comes
// with its template and entry name, and gets the host name for every "%s".
#pragma once

#include <string>

#include "platform/backend.h"

// 0, or an error number (2 when the program cannot be found).
USHORT buildHostCommand(const STARTDATA& data, HostCommand& command);

// The directories programs are looked for in: PATH, or the usual ones when it is unset.
std::string programSearchPath();

// The program file that name stands for: a path (relative to folder) or a name
// looked up in the directories of searchPath (relative ones from folder, an
// empty one meaning folder). False when there is none.
bool resolveProgram(const std::string& name, const std::string& folder,
                    const std::string& searchPath, std::string& resolved);

// The program a name stands for: a name with '/' is a path (relative ones
// from folder, the session's), any other is looked for on PATH.
bool findProgram(const std::string& name, const std::string& folder, std::string& path);

// The text in single quotes for a POSIX shell, any byte allowed.
std::string shellQuoted(const std::string& text);
