// Finding the entry a path names, the host name a Copy or Move target
// gets, and the rename that never replaces.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/host/paths.h"
#include "platform/os2.h"

namespace hostfs {

// The host name a Copy or Move target gets: when the target's last name is
// the source's short name (or the target names only a folder), the entry of
// the target folder whose host name is the source's with letter case
// ignored, or the source's host name; else the entry that name already means
// in the target folder, else the name as given (which must then be of the old
// form). error is 5 when two entries would be meant.
std::string targetHostName(const ResolvedPath& target, const FoundEntry& source, USHORT& error);

// Renames from to to, never replacing an entry that is there (EEXIST then):
// renameat2 with RENAME_NOREPLACE, or where the file system lacks the flag a
// hard link and an unlink, or a check before the rename. -1 with errno set.
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);

}  // namespace hostfs
