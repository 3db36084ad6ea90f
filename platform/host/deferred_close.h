// Closing descriptors of deleted files on helper threads.
//
// Deleting a file's name is quick; freeing the file itself (its blocks, and
// the discard a file system may wait for) is most of the time a delete
// takes, and it happens when the last reference to the file goes. A delete
// that holds the file open (as a path, without reading it) across the
// unlink and hands the descriptor here has the file freed on a closer
// thread while the caller goes on to the next name.
#pragma once

#include <sys/stat.h>

namespace hostfs {

// Opens the file name of folder as a path for a delete to hand on, or -1
// when holding it would not move the freeing off the caller: a file system
// where a file deleted while open is not simply freed on its last close (a
// network one may keep it under another name, and its folder would then not
// be empty), no closer thread to spare, or a descriptor a walk may need.
// own: the caller's status of the file.
int holdForDelete(int folder, const char* name, const struct stat& own);

// Closes held (from holdForDelete) on a closer thread.
void closeLater(int held);

// Returns once every descriptor handed to closeLater is closed, so that the
// files deleted meanwhile are freed, and the closer threads have ended (the
// next hold starts them again): for the end of a walk.
void waitForDeferredCloses();

// For the tests: whether deletes in folder hold their files (there is a
// closer thread, and the folder's file system frees a file on its last
// close); and closers that close nothing while held is set, so that the
// files handed on are seen still open.
bool deletesHoldFiles(int folder);
void setClosersHeld(bool held);

}  // namespace hostfs
