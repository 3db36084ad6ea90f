// Copy and Move: the tagged entries of the active panel, or the entry under
// the bar, go into the other panel's directory by one platform call each.
#include <cstdio>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "panels/display.h"
#include "panels/entry.h"

namespace {

enum class Transfer { Copy, Move };

constexpr size_t TARGET_PATH_SIZE = 82;  // the other panel's path, "\" and the name

struct TransferTexts {
    const char* firstWaitLine;
    const char* errorText;
};

TransferTexts textsOf(Transfer kind) {
    if (kind == Transfer::Copy) return {"copying files from %s", "copy %s error = SYS%.4hu"};
    return {"moving files from %s", "move %s error = SYS%.4hu"};
}

USHORT runTransfer(Transfer kind, const char* source, const char* target) {
    if (kind == Transfer::Copy) return DosCopy(source, target, DCPY_EXISTING, 0);
    return DosMove(source, target, 0);
}

// Hands one entry to the platform. The parent entry never goes, and a target
// path too long for its buffer is refused rather than cut.
void transferEntry(Transfer kind, const DirEntry* entry, const Panel& other) {
    char source[FILE_NAME_SIZE];
    entryFileName(entry, source);
    if (source[0] == '.') return;

    char target[TARGET_PATH_SIZE];
    if (joinPath(other.path, source, target, sizeof target) == nullptr) {
        state.lastReturnCode = ERROR_BUFFER_OVERFLOW;
        reportNameError(textsOf(kind).errorText, source, state.lastReturnCode);
        return;
    }
    state.lastReturnCode = runTransfer(kind, source, target);
    if (state.lastReturnCode != NO_ERROR)
        reportNameError(textsOf(kind).errorText, source, state.lastReturnCode);
}

void transferEntries(Transfer kind) {
    PanelSide activeSide = state.activeSide;
    Panel& from = state.panels[activeSide];
    Panel& to = state.panels[otherSide(activeSide)];

    // The wait lines are only shown (40 characters at most), so they may be cut.
    std::snprintf(state.waitLine1, sizeof state.waitLine1, textsOf(kind).firstWaitLine, from.path);
    std::snprintf(state.waitLine2, sizeof state.waitLine2, "to %.76s", to.path);
    showWaitBox(state.waitLine1, state.waitLine2);

    if (from.taggedCount != 0) {
        // One failing entry is reported and the others still go.
        struct Job {
            Transfer kind;
            const Panel& to;
        } job{kind, to};
        visitTaggedEntries(from, [](DirEntry* entry, void* context) {
            const Job& job = *static_cast<const Job*>(context);
            transferEntry(job.kind, entry, job.to);
            return true;
        }, &job);
    } else if (DirEntry* entry = entryUnderCursor(from)) {
        transferEntry(kind, entry, to);
    }

    hideWaitBox();
    rereadBothPanels(activeSide);
}

}  // namespace

void copyEntries() { transferEntries(Transfer::Copy); }

void moveEntries() { transferEntries(Transfer::Move); }
