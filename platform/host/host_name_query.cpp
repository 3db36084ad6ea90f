// The host name behind an old-form path, for the screen.
#include <cstring>

#include "platform/backend.h"
#include "platform/common/cp437.h"
#include "platform/host/paths.h"
#include "platform/host_names.h"

// Finds the entry a path names and copies its host name, converted to code page 437, into the
// caller's buffer.
USHORT HostQueryName(const CHAR* pszPath, CHAR* pchName, USHORT cbName) {
    if (USHORT fault = platformFault("HostQueryName")) return fault;
    if (!pchName || cbName == 0) return ERROR_INVALID_PARAMETER;
    // A lookup that fails below leaves an empty string.
    pchName[0] = '\0';
    hostfs::ResolvedPath path = hostfs::resolveParent(pszPath);
    if (path.error) return path.error;
    if (path.lastName.empty()) return ERROR_FILE_NOT_FOUND;  // a folder itself: "\", "." or ".."
    hostfs::FoundEntry found = hostfs::findEntry(path);
    if (found.error) return found.error;
    std::string shown = cp437FromUtf8(found.hostName);
    // One byte is kept for the terminator: with cbName 8, an 8-byte name is cut to 7 and reported
    // as overflow.
    size_t length = shown.size() < cbName ? shown.size() : cbName - 1u;
    std::memcpy(pchName, shown.data(), length);
    pchName[length] = '\0';
    return length < shown.size() ? ERROR_BUFFER_OVERFLOW : NO_ERROR;
}
