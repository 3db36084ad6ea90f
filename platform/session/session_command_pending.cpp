// Placeholder until the session command builder lands.
#include "platform/session/session_command.h"

USHORT buildHostCommand(const STARTDATA&, HostCommand&) { return ERROR_GEN_FAILURE; }
