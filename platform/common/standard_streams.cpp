// The standard streams before any backend is installed: plain writes to the
// descriptors, never to the terminal device, and no terminal set-up.
#include "platform/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/common/cp437.h"

namespace {

// Written by the program's thread just before it ends the process.
char exitNote[EXIT_NOTE_SIZE];

}  // namespace

void StdQueryProgramPath() {
    if (char* path = realpath("/proc/self/exe", nullptr)) {
        setProgramPath(path);
        std::free(path);
    }
}

USHORT StdWrite(USHORT stream, const CHAR* text) {
    if (stream != STANDARD_OUTPUT && stream != STANDARD_ERROR) return ERROR_INVALID_HANDLE;
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t written = write(stream, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return ERROR_GEN_FAILURE;
        text += written;
        length -= size_t(written);
    }
    return NO_ERROR;
}

void StdExit(USHORT code) { std::exit(code); }

void StdKeepExitNote(const CHAR* text) { std::snprintf(exitNote, sizeof exitNote, "%s", text); }

const CHAR* StdExitNote() { return exitNote; }

void StdWriteExitNote(USHORT code) {
    if (exitNote[0] == '\0') return;
    // The box's CP437 text as the terminal shows it; a control byte cannot
    // move the line anywhere.
    std::string line = "korvanel: ";
    for (const char* c = exitNote; *c; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F)
            line += '?';
        else
            appendUtf8(line, cp437ToUnicode(byte));
    }
    line += " (exit code " + std::to_string(code) + ")\n";
    StdWrite(STANDARD_ERROR, line.c_str());
}
