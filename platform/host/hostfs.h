// The host side of the file-system calls: drives, the emulated current
// directories, short names and their aliases. The Dos* file calls of os2.h are
// built on it; the session code uses it to find host names and folders.
#pragma once

#include <string>

#include "platform/os2.h"

// Sets the drive table from a "LETTER=FOLDER;..." text (an empty text gives the
// one drive C: = /) and makes the drive that holds startFolder (the deepest
// one) current, with startFolder as its current directory; when no drive holds
// it, the first drive's root. Closes every search and forgets every alias and
// what the file systems have answered (the host state is set up anew).
// Returns 0, or an error number when the table cannot be used.
USHORT hostfsConfigure(const std::string& drives, const std::string& startFolder);

// The same from the environment: KORVANEL_DRIVES and the process's working directory.
USHORT hostfsConfigureFromEnvironment();

// The host folder of the current drive's current directory, as a path.
std::string hostfsCurrentFolder();

// When word names an entry of the current directory by its short name (any
// letter case), or else by its host name with letter case ignored, and that
// host name is not word itself, the entry's host name is stored in hostName
// and true is returned. A short name wins over another entry's host name that
// is spelt the same, as in the file calls.
bool hostfsHostNameFor(const std::string& word, std::string& hostName);

// When word is exactly the name under which the listing shows an entry of
// the current directory (its short name, lower-cased for a file), and that
// is not the entry's host name itself, the host name is stored in hostName
// and true is returned. Another letter case, or the host name with its case
// changed, names no entry here.
bool hostfsHostNameShownAs(const std::string& word, std::string& hostName);

// Whether an entry of the current directory has exactly this host name.
bool hostfsHasHostEntry(const std::string& hostName);

// Removes the temporary entry that a copy is writing at this moment, if any.
// Safe in a signal handler: one unlinkat of a stored folder and name. For the
// terminating-signal handler, so that a copy cut short leaves no temporary.
void removeCopyInProgress();
