// The file commands of the menu bar.
#pragma once

#include <cstdint>

void copyEntries();
void moveEntries();
void eraseEntries();
void removeTree();
void showSize();
void sumTreeSize(uint64_t* total);
void findFiles();
uint16_t searchTree(const char* pattern, uint16_t* count);
void compareDirectories();
void makeDirectory();
void chooseDrive();
