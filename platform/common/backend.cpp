// The installed backend and the program's own path.
#include "platform/backend.h"

namespace {

// Keeps the process-wide pointer to the installed backend, which is not owned here, and the
// program's path.
const PlatformBackend* installed = nullptr;
std::string programPathText;

}  // namespace

void installPlatformBackend(const PlatformBackend* backend) { installed = backend; }

// A backend must be installed before the first call, since the pointer is dereferenced unchecked.
const PlatformBackend& platformBackend() { return *installed; }

USHORT platformFault(const char* operation) {
    // Without a backend, or with one that leaves fault null, no operation is made to fail.
    if (!installed || !installed->fault) return NO_ERROR;
    return installed->fault(operation);
}

void setProgramPath(const std::string& path) { programPathText = path; }

const std::string& programPath() { return programPathText; }
