// Pieces shared by the file commands.
#include "commands/command_support.h"

#include <cstdio>
#include <cstring>

#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "panels/display.h"
#include "panels/entry.h"

namespace {

constexpr size_t TARGET_PATH_SIZE = 82;  // the other panel's path, "\" and the name

// Hands one entry to the platform. The parent entry never goes, and a target
// path too long for its buffer is refused rather than cut. first: no entry of
// this command has gone to the platform yet; it is cleared once one has.
void transferEntry(const TransferKind& kind, const DirEntry* entry, const Panel& other, bool& first) {
    char source[FILE_NAME_SIZE];
    entryFileName(entry, source);
    if (source[0] == '.') return;

    char target[TARGET_PATH_SIZE];
    if (joinPath(other.path, source, target, sizeof target) == nullptr) {
        state.lastReturnCode = ERROR_BUFFER_OVERFLOW;
        reportNameError(kind.errorText, source, state.lastReturnCode);
        return;
    }
    state.lastReturnCode = kind.transfer(source, target, first);
    first = false;
    if (state.lastReturnCode != NO_ERROR)
        reportNameError(kind.errorText, source, state.lastReturnCode);
}

}  // namespace

WalkLevel walkLevels[WALK_DEPTH];

USHORT openLevelSearch(WalkLevel& level, const char* pattern, USHORT attributes, ULONG searchFlags) {
    level.handle = HDIR_CREATE;
    USHORT count = 1;
    state.lastReturnCode = DosFindFirst(pattern, &level.handle, attributes, &level.found,
                                        sizeof level.found, &count, searchFlags);
    return state.lastReturnCode;
}

USHORT nextLevelEntry(WalkLevel& level) {
    USHORT count = 1;
    state.lastReturnCode = DosFindNext(level.handle, &level.found, sizeof level.found, &count);
    return state.lastReturnCode;
}

void closeLevelSearch(WalkLevel& level) {
    state.lastReturnCode = DosFindClose(level.handle);
    if (state.lastReturnCode != NO_ERROR) reportFatal(CLOSE_SEARCH_ERROR, state.lastReturnCode);
}

bool isEnterableDirectory(const FILEFINDBUF& found) {
    return (found.attrFile & FILE_DIRECTORY) != 0 && found.fLink == 0 && found.achName[0] != '.';
}

bool enterDirectory(const char* name) {
    state.lastReturnCode = DosChDir(name, CHDIR_NOT_INTO_LINK);
    if (state.lastReturnCode == NO_ERROR) return true;
    reportError(SUBDIRECTORY_ERROR, state.lastReturnCode);
    return false;
}

bool enterFoundDirectory(unsigned depth) {
    if (depth + 1 < WALK_DEPTH) return enterDirectory(walkLevels[depth].found.achName);
    state.lastReturnCode = ERROR_BUFFER_OVERFLOW;
    reportError(SUBDIRECTORY_ERROR, state.lastReturnCode);
    return false;
}

void returnToParent() {
    state.lastReturnCode = DosChDir(PARENT_DIRECTORY, 0);
    if (state.lastReturnCode != NO_ERROR) reportFatal(SUBDIRECTORY_ERROR, state.lastReturnCode);
}

bool panelEntryIsLink(const char* name, FILESTATUS* status) {
    state.lastReturnCode =
        DosQPathInfo(name, FIL_STANDARD, reinterpret_cast<BYTE*>(status), sizeof *status, 0);
    return state.lastReturnCode == NO_ERROR && status->fLink != 0;
}

bool descendFromLevel(unsigned depth, ULONG searchFlags) {
    if (!enterFoundDirectory(depth)) return false;
    const char* name = walkLevels[depth].found.achName;
    WalkLevel& child = walkLevels[depth + 1];
    std::memcpy(child.enteredName, name, sizeof child.enteredName);
    child.enteredName[sizeof child.enteredName - 1] = '\0';
    if (openLevelSearch(child, ALL_NAMES, state.settings.listAttributes, searchFlags) != NO_ERROR) {
        reportError(OPEN_SEARCH_ERROR, state.lastReturnCode);
        returnToParent();
        return false;
    }
    return true;
}

// The stack of levels stands in for recursion, so the order of the actions and
// of the messages is that of a recursive walk.
bool walkTree(const TreeWalkActions& actions) {
    unsigned depth = 0;
    if (openLevelSearch(walkLevels[0], ALL_NAMES, state.settings.listAttributes,
                        actions.searchFlags) != NO_ERROR) {
        reportError(OPEN_SEARCH_ERROR, state.lastReturnCode);
        return false;
    }
    for (;;) {
        const FILEFINDBUF& found = walkLevels[depth].found;
        bool leaveLevel = false;
        if ((found.attrFile & FILE_DIRECTORY) == 0 || found.fLink != 0) {
            actions.onFile(found, actions.context);
        } else if (isEnterableDirectory(found)) {
            if (descendFromLevel(depth, actions.searchFlags)) {
                ++depth;
                continue;
            }
            leaveLevel = true;
        }
        if (!leaveLevel && nextLevelEntry(walkLevels[depth]) == NO_ERROR) continue;

        // This level is done: close it, go back up, let the caller act on the
        // directory it left, then go on with the parent's next entry.
        for (;;) {
            closeLevelSearch(walkLevels[depth]);
            if (depth == 0) return true;
            returnToParent();
            if (actions.afterDirectory) actions.afterDirectory(walkLevels[depth].enteredName, actions.context);
            --depth;
            if (nextLevelEntry(walkLevels[depth]) == NO_ERROR) break;
        }
    }
}

void transferEntries(const TransferKind& kind) {
    PanelSide activeSide = state.activeSide;
    Panel& from = state.panels[activeSide];
    Panel& to = state.panels[otherSide(activeSide)];

    // The wait lines are only shown (40 characters at most), so they may be cut.
    std::snprintf(state.waitLine1, sizeof state.waitLine1, kind.firstWaitLine, from.path);
    std::snprintf(state.waitLine2, sizeof state.waitLine2, "to %.76s", to.path);
    showWaitBox(state.waitLine1, state.waitLine2);

    bool first = true;
    if (from.taggedCount != 0) {
        visitTaggedEntries(from, [&kind, &to, &first](DirEntry* entry) {
            transferEntry(kind, entry, to, first);
            return true;
        });
    } else if (DirEntry* entry = entryUnderCursor(from)) {
        transferEntry(kind, entry, to, first);
    }

    hideWaitBox();
    rereadBothPanels(activeSide);
}
