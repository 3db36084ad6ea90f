// What the copy modules share: the temporary entry being written (so that a
// terminating signal can remove it), the sweep of temporaries left by earlier
// runs, and the copying of a file's data and extended attributes.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/os2.h"

namespace hostfs {

// ---------------------------------------------------------------------------
// Temporary entries (copy_in_progress.cpp)

// ".korvanel-copy-" PID "-" N with a terminating zero fits easily.
constexpr size_t TEMPORARY_NAME_SIZE = 48;

// Makes an entry under a fresh temporary name in folder with make(name),
// which returns what the making call returned (a descriptor, or 0), or -1
// with errno set. While the entry is there it is the copy in progress:
// removeCopyInProgress removes it. A name left by an earlier run is passed by.
// name receives the name used.
template <typename Make>
int makeTemporary(int folder, std::string& name, Make make);

// The copy in progress is name in folder from now on; the name must stay
// valid as given until finishTemporary.
void startTemporary(int folder, const char* name);
// No copy is in progress any more (the entry was renamed or removed).
void finishTemporary();
// A fresh temporary name of this process.
std::string nextTemporaryName();

template <typename Make>
int makeTemporary(int folder, std::string& name, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = nextTemporaryName();
        startTemporary(folder, name.c_str());
        int result = make(name.c_str());
        if (result >= 0) return result;
        int error = errno;
        finishTemporary();
        errno = error;
        if (error != EEXIST) return -1;
    }
    return -1;
}

// Whether name has the exact form of a temporary entry.
bool isTemporaryName(const std::string& name);
// Takes the exclusive lock that marks a temporary file as being written; the
// file's writer holds it until the file has its real name. False when the
// lock is held elsewhere or the file system has none.
bool lockTemporary(int fd);
// Removes from folder (whose names are given) the temporary files that their
// writers have left (see copy_in_progress.cpp), and takes them out of names.
void removeStaleTemporaries(int folder, std::vector<std::string>& names);
// The same for a folder that is read for it, once per folder and run: after
// that, only this run's own copies make temporaries there.
void removeStaleTemporariesOnce(int folder);

// ---------------------------------------------------------------------------
// Data and extended attributes (copy_data.cpp)

// The data of in (whose status is source) to the new, empty file out on the
// device targetDevice: shared with the source where both file systems allow
// it, with the source's holes kept as holes, else by the kernel's copy or
// read and write.
USHORT copyFileData(int in, int out, const struct stat& source, dev_t targetDevice);

// The extended attributes (access lists, capabilities and labels among them)
// of the source entry to the target entry, each given by a descriptor or,
// for links and special files (fd -1), by folder and name. One the target
// cannot hold or may not be given is left out; what is returned is an error
// that should fail the copy (a full disk). hadAccessList tells whether the
// source carries an access list of its own.
struct EntryRef {
    int fd = -1;
    int folder = -1;
    const char* name = nullptr;
};
USHORT copyExtendedAttributes(const EntryRef& source, const EntryRef& target, bool& hadAccessList,
                              bool& hadDefaultList);
// Takes off the target the access lists it took from its new folder's
// default list where the source has none of its own.
void dropInheritedAccessLists(const EntryRef& target, bool access, bool defaults);
// Whether the folder hands a default access list to the entries made in it.
bool givesDefaultAccessList(int folder);

}  // namespace hostfs
