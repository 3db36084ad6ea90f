// Erase: files are deleted, directories emptied with everything below them and
// removed. A symbolic link is deleted as a link and never entered, so nothing
// outside the erased tree is touched.
#include <cstdio>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "panels/display.h"
#include "panels/entry.h"

namespace {

constexpr char DELETE_ERROR[] = "delete %s error = SYS%.4hu";
constexpr char REMOVE_ERROR[] = "remove %s error = SYS%.4hu";

char confirmFirstLine[] = "you are about to erase data";
char confirmSecondLine[] = "do you wish to continue? Y / N";

void deleteFile(const char* name) {
    state.lastReturnCode = DosDelete(name, 0);
    if (state.lastReturnCode != NO_ERROR) reportNameError(DELETE_ERROR, name, state.lastReturnCode);
}

void removeDirectory(const char* name) {
    state.lastReturnCode = DosRmDir(name, 0);
    if (state.lastReturnCode != NO_ERROR) reportNameError(REMOVE_ERROR, name, state.lastReturnCode);
}

// Erases one entry of the active panel. Returns false when the command stops
// because a directory of the panel cannot be entered.
bool eraseEntry(const DirEntry* entry) {
    char name[FILE_NAME_SIZE];
    entryFileName(entry, name);
    if (entry->text[ENTRY_KIND] == FILE_MARKER) {
        deleteFile(name);
        return true;
    }
    if (name[0] == '.') return true;  // the parent directory is never touched
    FILESTATUS status;
    if (panelEntryIsLink(name, &status)) {
        deleteFile(name);
        return true;
    }
    if (!enterDirectory(name)) return false;
    // A directory whose search cannot be opened stops the command as one
    // that cannot be entered does; it is not removed.
    bool walked = removeTree();
    returnToParent();
    if (!walked) return false;
    removeDirectory(name);
    return true;
}

}  // namespace

// Deletes everything below the current directory: files (and links, as
// links) as the walk finds them, each directory once the walk has emptied it.
bool removeTree() {
    return walkTree([](const FILEFINDBUF& found) { deleteFile(found.achName); },
             [](const char* name) { removeDirectory(name); }, FIND_WALK | FIND_DELETES_FILES);
}

void eraseEntries() {
    if (state.settings.confirmErase != 0 &&
        askQuestion(confirmFirstLine, confirmSecondLine) != 'Y')
        return;

    PanelSide activeSide = state.activeSide;
    Panel& panel = state.panels[activeSide];
    // The box may cut the line it shows; the panel's own path must stay whole.
    std::snprintf(state.waitLine1, sizeof state.waitLine1, "erasing files from");
    std::snprintf(state.waitLine2, sizeof state.waitLine2, "%s", panel.path);
    showWaitBox(state.waitLine1, state.waitLine2);

    if (panel.taggedCount != 0) {
        visitTaggedEntries(panel, [](DirEntry* entry) { return eraseEntry(entry); });
    } else if (const DirEntry* entry = entryUnderCursor(panel)) {
        eraseEntry(entry);
    }

    hideWaitBox();
    rereadBothPanels(activeSide);
}
