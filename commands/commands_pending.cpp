// Placeholder until the file commands land.
#include "commands/commands.h"

// These bodies do nothing: sumTreeSize and searchTree leave the caller's total and count as they
// were.
void copyEntries() {}
void moveEntries() {}
void eraseEntries() {}
void removeTree() {}
void showSize() {}
void sumTreeSize(uint64_t*) {}
void findFiles() {}
uint16_t searchTree(const char*, uint16_t*) { return 0; }
void compareDirectories() {}
void makeDirectory() {}
void chooseDrive() {}
