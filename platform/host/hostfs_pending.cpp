// Placeholder until the host file system lands: every call fails.
#include "platform/host/hostfs.h"

USHORT hostfsConfigure(const std::string&, const std::string&) { return NO_ERROR; }
USHORT hostfsConfigureFromEnvironment() { return ERROR_GEN_FAILURE; }
std::string hostfsCurrentFolder() { return "/"; }
bool hostfsHostNameFor(const std::string&, std::string&) { return false; }
bool hostfsHasHostEntry(const std::string&) { return false; }

USHORT DosFindFirst(const CHAR*, HDIR*, USHORT, FILEFINDBUF*, USHORT, USHORT*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosFindNext(HDIR, FILEFINDBUF*, USHORT, USHORT*) { return ERROR_GEN_FAILURE; }
USHORT DosFindClose(HDIR) { return ERROR_GEN_FAILURE; }
USHORT DosChDir(const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosMkDir(const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosRmDir(const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosDelete(const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosCopy(const CHAR*, const CHAR*, USHORT, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosMove(const CHAR*, const CHAR*, ULONG) { return ERROR_GEN_FAILURE; }
USHORT DosQCurDisk(USHORT*, ULONG*) { return ERROR_GEN_FAILURE; }
USHORT DosSelectDisk(USHORT) { return ERROR_GEN_FAILURE; }
USHORT DosQCurDir(USHORT, CHAR*, USHORT*) { return ERROR_GEN_FAILURE; }
USHORT DosQPathInfo(const CHAR*, USHORT, BYTE*, USHORT, ULONG) { return ERROR_GEN_FAILURE; }
