// The configuration file's calls: the one kind of file the file manager names
// by a host path rather than a drive path, since it lives outside the drives
// (the argument, the user's own folder, beside the program, the installed
// tree). A relative path is relative to the folder the program was started in.
//
// Only a regular file is ever read: a folder, a device or a pipe is refused
// when it is opened, at once and without waiting, and no file is read past
// CONFIG_READ_LIMIT bytes. Every call returns 0 or an error number of os2.h.
#pragma once

#include "platform/os2.h"

typedef USHORT HCONFIG;

// The most of a configuration file that is ever read; the rest is not.
constexpr unsigned long CONFIG_READ_LIMIT = 64 * 1024;

// Opens a regular file for reading. 2 or 3 when it is not there, 5 when it
// may not be read or is not a regular file.
USHORT CfgOpen(const CHAR* pszPath, HCONFIG* phcfg);
// The next line, as fgets gives it: at most cbLine - 1 characters, up to and
// including the line end, then a terminator. *pcbRead is 0 at the end of the
// file or of the part that is read.
USHORT CfgReadLine(HCONFIG hcfg, CHAR* pchLine, USHORT cbLine, USHORT* pcbRead);
USHORT CfgClose(HCONFIG hcfg);

// 0 when something of that path is there, whatever it is; 2 or 3 when not.
USHORT CfgQueryPath(const CHAR* pszPath);

// Makes pszTarget a copy of what CfgOpen reads of pszSource. Missing folders
// on the way to it are made with mode 0700 and the file gets mode 0600. An
// existing target is never changed (0: it is left as it is), and a failure
// leaves no part of a file behind. When the source cannot be read, the
// folders are still made and its error is returned.
USHORT CfgMakeCopy(const CHAR* pszSource, const CHAR* pszTarget);
