// Placeholder until the file operations land: they fail.
#include "platform/host/hostfs.h"

// Each call returns the same general failure whatever its arguments, which stay unnamed and
// unread, so null or malformed paths get that answer too.
USHORT DosMkDir(const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosRmDir(const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosDelete(const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosCopy(const CHAR*, const CHAR*, USHORT, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosMove(const CHAR*, const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
