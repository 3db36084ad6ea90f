// Size: the space allocated to the tagged entries, or to the entry under the
// bar, with everything below the directories among them. Symbolic links count
// their own allocation and are never entered.
#include <cstdio>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "panels/cursor.h"
#include "panels/entry.h"

namespace {

char waitFirstLine[] = "please wait";
char waitSecondLine[] = "counting bytes...";

// Counts one entry of the active panel into total. Returns false when the
// command stops because a directory of the panel cannot be entered.
bool countEntry(const DirEntry* entry, uint64_t* total) {
    char name[FILE_NAME_SIZE];
    entryFileName(entry, name);
    FILESTATUS status;
    if (entry->text[ENTRY_KIND] == FILE_MARKER) {
        state.lastReturnCode =
            DosQPathInfo(name, FIL_STANDARD, reinterpret_cast<BYTE*>(&status), sizeof status, 0);
        if (state.lastReturnCode != NO_ERROR)
            reportError("invalid file information = SYS%.4hu", state.lastReturnCode);
        else
            *total += status.cbFileAlloc;
        return true;
    }
    if (name[0] == '.') return true;
    if (panelEntryIsLink(name, &status)) {
        *total += status.cbFileAlloc;
        return true;
    }
    if (!enterDirectory(name)) return false;
    // A directory whose search cannot be opened stops the count as one that
    // cannot be entered does.
    bool walked = sumTreeSize(total);
    returnToParent();
    return walked;
}

void showTotal(uint64_t total) {
    // At least nine digits; a larger total gets as many as it needs.
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer,
                  "total file space allocated = %.9llu", static_cast<unsigned long long>(total));
    showMessage(state.messageBuffer, state.colours.infoColour);
}

}  // namespace

// Adds the allocated space of every file below the current directory; a link
// counts its own allocation and is not entered.
bool sumTreeSize(uint64_t* total) {
    return walkTree([total](const FILEFINDBUF& found) { *total += found.cbFileAlloc; });
}

void showSize() {
    PanelSide side = state.activeSide;
    Panel& panel = state.panels[side];
    uint64_t total = 0;
    showWaitBox(waitFirstLine, waitSecondLine);

    // False when a directory could not be entered: no total is shown then.
    bool counted = true;
    if (panel.taggedCount != 0) {
        auto count = [&total](DirEntry* entry) { return countEntry(entry, &total); };
        counted = visitTaggedEntries(panel, count);
        // The tags go, those not yet visited too when the count stopped early.
        clearTags(panel);
    } else if (const DirEntry* entry = entryUnderCursor(panel)) {
        // The parent entry is not counted, and nothing is shown for it.
        if (entry->text[ENTRY_KIND] != FILE_MARKER && entry->text[ENTRY_NAME] == '.') {
            hideWaitBox();
            return;
        }
        counted = countEntry(entry, &total);
    }

    hideWaitBox();
    if (counted) showTotal(total);
    redrawPanel(side);
}
