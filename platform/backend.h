// What a backend supplies behind the old platform's calls.
//
// The cell screen (platform/common) and the host file system (platform/host)
// are the same for every backend. A backend supplies what differs between the
// real terminal and the tests: input, time, sessions, the bell, standard output
// and the end of the process. Exactly one backend is installed at a time.
#pragma once

#include <string>
#include <vector>

#include "platform/os2.h"

// A program ready to run on the host, built from a STARTDATA record
// (platform/session). The terminal backend runs it; the test backend records it.
struct HostCommand {
    std::vector<std::string> argv;  // argv[0] is the program (a path or a name on PATH)
    std::string folder;             // the host folder the program starts in
    bool pauseAfter = false;        // show "Press any key to continue . . ." when it ends
};

struct PlatformBackend {
    const char* name;

    // Keyboard: take one key if one is pending, without waiting.
    bool (*readKey)(KBDKEYINFO* key);
    // Blocks until input may be pending (used by KbdStringIn, which waits).
    void (*waitForInput)();

    // Mouse: 0, or an error number when no mouse can be reported.
    USHORT (*openMouse)();
    // Take one mouse event if one is pending, without waiting.
    bool (*readMouse)(MOUEVENTINFO* event);

    // Time: sleep, and the time stamp given to keys and mouse events.
    void (*sleep)(ULONG milliseconds);
    ULONG (*clockMilliseconds)();

    void (*beep)(USHORT frequency, USHORT duration);
    // Start a built session; 0 or an error number.
    USHORT (*startSession)(const STARTDATA& data, const HostCommand& command, USHORT buildResult);
    // False when the text could not be written (held back for later counts as written).
    bool (*writeStdout)(const char* text, size_t length);
    // Never returns. (A pointer cannot carry [[noreturn]]; DosExit makes sure.)
    void (*exitProcess)(USHORT code);

    // Show what has been drawn (before a long file operation, for instance).
    void (*flush)();

    // Fault injection: the error number the named call must return this time, or 0.
    USHORT (*fault)(const char* operation);
};

void installPlatformBackend(const PlatformBackend* backend);
const PlatformBackend& platformBackend();

// The error that the named operation must return now (fault injection), or 0.
// Host code may name its own internal steps too, such as "copy.write".
USHORT platformFault(const char* operation);

// The program's own path, as DosGetModName reports it.
void setProgramPath(const std::string& path);
const std::string& programPath();
