// The drive list of the Drive command.
#pragma once

#include "platform/os2.h"

constexpr unsigned DRIVE_LIST_SIZE = 41;  // 40 characters and the terminator

// The letter of every set bit of the drive map, from bit 0 ("A") up; fewer
// than 20 letters are spread out, each followed by one blank (ADEF becomes
// "A D E F "). list holds DRIVE_LIST_SIZE characters.
void buildDriveList(ULONG driveMap, char* list);
