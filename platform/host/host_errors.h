// The old error numbers of host errors.
#pragma once

#include "platform/os2.h"

namespace hostfs {

// The old error number for a host errno.
USHORT errorFromErrno(int error);

}  // namespace hostfs
