// How many files the program may have open, and how many of them helper
// threads may keep.
#pragma once

// Raises the soft limit of open files to the hard limit, for deep walks.
void raiseOpenFileLimit();

namespace hostfs {

// Whether a helper thread may keep descriptor fd: only while it is in the
// lower half of the soft limit, so that what helpers keep never takes a
// descriptor a walk needs for its folders. A helper that gets one above
// closes it and does its work without it.
bool helperMayKeep(int fd);

}  // namespace hostfs
