// The standard streams before any backend is installed: plain writes to the
// descriptors, never to the terminal device, and no terminal set-up.
#include "platform/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"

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
