// DosScanEnv: the process's environment, the same for both backends (tests
// set what they need in their own process and put it back afterwards).
#include <cstdlib>

#include "platform/backend.h"
#include "platform/os2.h"

USHORT DosScanEnv(const CHAR* pszVarName, const CHAR** ppszResult) {
    if (USHORT fault = platformFault("DosScanEnv")) return fault;
    const char* value = std::getenv(pszVarName);
    if (!value) return ERROR_ENVVAR_NOT_FOUND;
    *ppszResult = value;
    return NO_ERROR;
}
