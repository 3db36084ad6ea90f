// The twelve commands of the menu bar, in menu order, one file each, and the
// tree walks of Size, Find and Erase.
#pragma once

#include <cstdint>

// Help: the configuration file in the editor.
void editConfiguration();
// Update: the active panel listed again.
void updateActivePanel();
void showSize();
// False when the current directory's search could not be opened (reported).
bool sumTreeSize(uint64_t* total);
void findFiles();
uint16_t searchTree(const char* pattern, uint16_t* count);
void copyEntries();
void moveEntries();
// MkDir.
void makeDirectory();
void eraseEntries();
// False when the current directory's search could not be opened (reported).
bool removeTree();
// Comp.
void compareDirectories();
// Options: the configuration file read again.
void reloadConfiguration();
// Type: the selected name goes into the command line.
void typeFileName();
// Drive.
void chooseDrive();
