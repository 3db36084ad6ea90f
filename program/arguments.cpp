// --help, --version and the refusal of unknown options, answered on the
// standard streams before the terminal is set up.
#include "program/arguments.h"

#include <cstdio>
#include <cstring>

#include "core/config_paths.h"
#include "core/state.h"
#include "platform/standard_streams.h"

namespace {

constexpr unsigned short EXIT_UNKNOWN_OPTION = 2;
// The answer could not be written (a full disk, a closed pipe, no stream).
constexpr unsigned short EXIT_WRITE_FAILED = 1;
// An unknown option is echoed up to this many characters.
constexpr int ECHOED_OPTION = 64;

// The usage is cut in two because writeSearch works out the places between the halves at run time;
// the head therefore ends with the colon that introduces them.
const char USAGE_HEAD[] =
    "Usage: korvanel [CONFIGURATION-FILE]\n"
    "       korvanel --help | --version\n"
    "\n"
    "A two-panel file manager for a 25 x 80 text screen, run in this terminal\n"
    "(at least 80 x 25, with a mouse).\n"
    "\n"
    "  CONFIGURATION-FILE  the configuration file to read instead of looking for one\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Without an argument the configuration is the first of these that exists:\n";

const char USAGE_TAIL[] =
    "F1 (Help) edits your own (or the file given as the argument), making it the\n"
    "first time as a copy of the one in use; F10 (Options) reads the file in use\n"
    "again.\n"
    "\n"
    "Environment:\n"
    "  KORVANEL_DRIVES   the drives, as LETTER=FOLDER items separated by \";\",\n"
    "                    for example C=/;D=/media/usb (by default C=/)\n"
    "  KORVANEL_SESSION  where started programs run: tmux, window or inline (by\n"
    "                    default tmux inside tmux, window on a desktop, else inline)\n"
    "  TERMINAL          the terminal emulator of window sessions\n"
    "  VISUAL, EDITOR    the editor of F1 (else editor, else vi)\n"
    "  SHELL             the shell of command lines and user commands (else /bin/sh)\n"
    "  XDG_CONFIG_HOME, HOME  where your own configuration is\n"
    "\n"
    "Keys:\n"
    "  Up, Down            move the cursor bar   Tab                the other panel\n"
    "  PgUp, PgDn          a page up, down       Home, End          first, last one\n"
    "  Insert              tag, then move down   Esc                clear the line\n"
    "  keypad + or Alt+=   tag all files         keypad - or Alt+-  untag all\n"
    "  Ctrl+P, Ctrl+N      earlier, later lines\n"
    "  Enter               open the entry under the bar, or run the command line\n"
    "  F1 Help  F2 Update  F3 Size  F4 Find  F5 Copy  F6 Move  F7 MkDir  F8 Erase\n"
    "  F9 Comp  F10 Options  F11 Type  F12 Drive\n"
    "  Alt+F1 ... Alt+F12  the user commands af01 ... af12 of the configuration\n"
    "  EXIT typed on the command line ends the program.\n"
    "Mouse: pointing moves the bar; the left button opens an entry or runs a menu\n"
    "item; the right button tags an entry or runs the user command of a menu item.\n"
    "\n"
    "See korvanel(1) for more.\n";

// False when the text could not be written.
bool write(unsigned short stream, const char* text) {
    state.lastReturnCode = StdWrite(stream, text);
    return state.lastReturnCode == NO_ERROR;
}

// Ends with the answer's exit code once it is written, or with
// EXIT_WRITE_FAILED (said on standard error, where that still can be) when
// it could not be, so that a caller never takes a lost answer for one given.
[[noreturn]] void endAnswer(bool written, unsigned short code) {
    if (!written) {
        write(STANDARD_ERROR, "korvanel: the answer could not be written\n");
        StdExit(EXIT_WRITE_FAILED);
    }
    StdExit(code);
}

// One line of the search: its label and, where the place has one here, its path.
bool writePlace(const char* label, bool hasPath, const char* path) {
    char line[CONFIG_PATH_SIZE + 64];
    std::snprintf(line, sizeof line, "  %-20s %s\n", label, hasPath ? path : "(none here)");
    return write(STANDARD_OUTPUT, line);
}

bool writeSearch() {
    char own[CONFIG_PATH_SIZE] = "";
    char beside[CONFIG_PATH_SIZE] = "";
    char installed[CONFIG_PATH_SIZE] = "";
    char program[PROGRAM_PATH_SIZE];
    state.lastReturnCode = DosGetModName(0, sizeof program, program);
    bool knowsProgram = state.lastReturnCode == NO_ERROR;
    bool hasOwn = userConfigPath(own, sizeof own);
    bool hasBeside = knowsProgram && besideProgramConfigPath(program, beside, sizeof beside);
    bool hasInstalled = knowsProgram && installedConfigPath(program, installed, sizeof installed);

    bool written = writePlace("your own", hasOwn, own);
    written = write(STANDARD_OUTPUT,
                    "                       ($XDG_CONFIG_HOME/korvanel/korvanel.ini, or\n"
                    "                       ~/.config/korvanel/korvanel.ini without "
                    "XDG_CONFIG_HOME)\n") && written;
    written = writePlace("beside the program", hasBeside, beside) && written;
    written = writePlace("installed with it", hasInstalled, installed) && written;

    char inUse[CONFIG_PATH_SIZE];
    bool found = findConfigFile(knowsProgram ? program : nullptr, inUse, sizeof inUse);
    char line[CONFIG_PATH_SIZE + 64];
    if (found)
        std::snprintf(line, sizeof line, "In use now: %s\n", inUse);
    else
        std::snprintf(line, sizeof line, "None is there now; the program says so and starts with its defaults.\n");
    return write(STANDARD_OUTPUT, line) && written;
}

[[noreturn]] void printUsage() {
    StdQueryProgramPath();
    bool written = write(STANDARD_OUTPUT, USAGE_HEAD);
    written = writeSearch() && written;
    written = write(STANDARD_OUTPUT, USAGE_TAIL) && written;
    endAnswer(written, 0);
}

[[noreturn]] void printVersion() {
    endAnswer(write(STANDARD_OUTPUT, "korvanel " KORVANEL_VERSION "\n"), 0);
}

// The option as typed, cut, with control characters shown as "?" so that
// nothing of it can act on the terminal.
[[noreturn]] void refuseOption(const char* option) {
    // The fixed words take 60 characters and the echo at most 64; with the terminator that is 125
    // of 128 bytes, so the hint and the line end are never cut.
    char line[ECHOED_OPTION + 64];
    std::snprintf(line, sizeof line,
                  "korvanel: unknown option %.*s (korvanel --help shows the usage)\n",
                  ECHOED_OPTION, option);
    // Stops before the last character so that the line's own newline survives; the fixed words
    // keep the line from being empty, which makes c[1] valid at the start. An option of "--", Esc
    // and "[2J" comes out as "--?[2J". The cast keeps bytes from 0x80 up, negative where char is
    // signed, from counting as control characters.
    for (char* c = line; c[1] != '\0'; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) *c = '?';
    // Refused either way: the code stays that of a usage error.
    write(STANDARD_ERROR, line);
    StdExit(EXIT_UNKNOWN_OPTION);
}

}  // namespace

void answerInformationArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Two characters decide: a path or "-x" is passed over, while a bare "--" goes on to be
        // refused.
        if (std::strncmp(argv[i], "--", 2) != 0) continue;
        // The whole word must match, so "--helpme" is refused. None of the three calls returns, so
        // the first "--" argument settles the outcome.
        if (std::strcmp(argv[i], "--help") == 0) printUsage();
        if (std::strcmp(argv[i], "--version") == 0) printVersion();
        refuseOption(argv[i]);
    }
}
