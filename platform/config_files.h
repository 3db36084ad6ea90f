// The configuration file's calls: the one kind of file the file manager names
// by a host path rather than a drive path, since it lives outside the drives
// (the argument, the user's own folder, beside the program, the installed
// tree). A relative path is relative to the folder the program was started in.
//
// Only a regular file is ever read: a folder, a device or a pipe is refused
// when it is opened, at once and without waiting. A file is read to its end,
// and one larger than CONFIG_READ_LIMIT bytes is refused rather than cut.
// Every call returns 0 or an error number of os2.h.
#pragma once

#include "platform/os2.h"

typedef USHORT HCONFIG;

// The largest configuration file that is read; a larger one is refused.
constexpr unsigned long CONFIG_READ_LIMIT = 8ul * 1024 * 1024;
// The error of a file larger than CONFIG_READ_LIMIT.
constexpr USHORT ERROR_CONFIG_TOO_LARGE = ERROR_BUFFER_OVERFLOW;

// Opens a regular file for reading. 2 or 3 when it is not there, 5 when it
// may not be read or is not a regular file, ERROR_CONFIG_TOO_LARGE when it
// is larger than CONFIG_READ_LIMIT.
USHORT CfgOpen(const CHAR* pszPath, HCONFIG* phcfg);
// The next line, as fgets gives it: at most cbLine - 1 characters, up to and
// including the line end, then a terminator. *pcbRead is 0 at the end of the
// file. ERROR_CONFIG_TOO_LARGE when the file has grown past CONFIG_READ_LIMIT
// since it was opened.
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
