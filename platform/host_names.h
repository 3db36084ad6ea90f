// Our own query beside the old file-system calls: the host name that an
// old-form path's last name stands for, so that the screen can show which
// host entry a short name is.
#pragma once

#include "platform/os2.h"

// Writes the host name of the entry that pszPath names (its last name, in its
// folder) into pchName as CP437 text, each character that CP437 cannot show
// as "?", terminated. 0; 111 when the name did not fit cbName - 1 characters
// (what fits is written); or the error of resolving the path (2, 3, 15 ...).
USHORT HostQueryName(const CHAR* pszPath, CHAR* pchName, USHORT cbName);
