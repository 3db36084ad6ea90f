// Drive: the letters of the drives that exist; the active panel goes to the
// current directory of the drive the user picks.
#include "commands/commands.h"
#include "commands/drive_list.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "panels/display.h"

namespace {

char drivePrompt[] = "select drive ...";

// Fewer letters than this are spread out, each followed by a blank.
constexpr unsigned SPREAD_BELOW = 20;
static_assert(2 * (SPREAD_BELOW - 1) < DRIVE_LIST_SIZE && 32 < DRIVE_LIST_SIZE);

}  // namespace

void buildDriveList(ULONG driveMap, char* list) {
    unsigned length = 0;
    char letter = 'A';
    for (ULONG mask = 1; mask != 0; mask <<= 1, ++letter)
        if (driveMap & mask) list[length++] = letter;
    list[length] = '\0';
    if (length >= SPREAD_BELOW) return;
    list[2 * length] = '\0';
    for (unsigned i = length; i-- > 0;) {
        list[2 * i] = list[i];
        list[2 * i + 1] = ' ';
    }
}

void chooseDrive() {
    USHORT drive = 0;
    ULONG driveMap = 0;
    state.lastReturnCode = DosQCurDisk(&drive, &driveMap);
    if (state.lastReturnCode != NO_ERROR) reportFatal("drive error = SYS%.4hu", state.lastReturnCode);

    char driveList[DRIVE_LIST_SIZE];
    buildDriveList(driveMap, driveList);
    signed char answer = askQuestion(drivePrompt, driveList);
    // The answer is taken as a drive letter as it stands: "A" is drive 1. What
    // is not a drive is refused by changeDrive, which reports it.
    changeDrive(uint16_t(int(answer) - 64));
    rereadActivePanel();
}
