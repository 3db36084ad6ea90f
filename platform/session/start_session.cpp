// DosStartSession: the STARTDATA record built into a host command and handed
// to the installed backend.
#include "platform/backend.h"
#include "platform/session/session_command.h"

USHORT DosStartSession(STARTDATA* pstdata, USHORT* pidSession, USHORT* ppid) {
    if (USHORT fault = platformFault("DosStartSession")) return fault;
    HostCommand command;
    USHORT built = buildHostCommand(*pstdata, command);
    static USHORT nextId = 0;
    USHORT result = platformBackend().startSession(*pstdata, command, built);
    if (result == NO_ERROR) {
        ++nextId;
        *pidSession = nextId;
        *ppid = nextId;
    }
    return result;
}
