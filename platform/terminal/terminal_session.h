// Runs a host program as a session of its own beside the file manager.
//
// Inside tmux it gets a new tmux window in the foreground; in a graphical
// desktop a new terminal window; otherwise it runs in this terminal while the
// file manager's screen is put aside, and the screen comes back when it ends.
// KORVANEL_SESSION ("tmux", "window", "inline") chooses instead.
#pragma once

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/session/session_command.h"

enum class SessionPlace { Tmux, Window, Inline };

// The place for a session: the setting when it names one, else tmux when the
// program runs inside tmux, a new window when there is a desktop with a
// terminal emulator, and this terminal otherwise.
SessionPlace chooseSessionPlace(const char* setting, bool insideTmux, bool desktopWithTerminal);

// What the backend does around a session that runs in its own terminal.
struct InlineSessionHooks {
    void (*putScreenAside)();
    void (*bringScreenBack)();
};

// Starts the command; 0, or an error number (2 when the program is not found,
// 3 when its folder is missing, 5 when it may not be run, 31 when a window's
// emulator ended with a failure as soon as it started).
USHORT runHostCommand(const HostCommand& command, const InlineSessionHooks& hooks);

// The command line that makes the terminal emulator at path emulator open a
// window in folder running program (the program's path and its arguments):
// each known emulator gets its own form, found through the links of its path
// (x-terminal-emulator is the program it stands for); others get "-e".
std::vector<std::string> terminalEmulatorCommand(const std::string& emulator,
                                                 const std::string& folder,
                                                 const std::vector<std::string>& program);
