// Comp: tags what each panel has that the other lacks, and of the entries both
// have the one modified later. Works on the lists in memory only.
//
// An entry's identity is its 13-byte key. Each lookup finds the first entry of
// the other list with an equal key, as a scan from index 0 would; a sorted
// index of the other list and a binary search make that fast for full panels.
#include <algorithm>
#include <cstdio>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "dialogs/boxes.h"
#include "panels/cursor.h"
#include "panels/entry.h"
#include "panels/tags.h"

namespace {

char identicalText[] = "the directories appear to be identical";

// The indexes of one panel's entries in ascending order of key, equal keys by index.
uint16_t keyIndex[PANEL_CAPACITY];

void buildKeyIndex(const Panel& panel) {
    for (unsigned i = 0; i < panel.entryCount; ++i) keyIndex[i] = uint16_t(i);
    std::sort(keyIndex, keyIndex + panel.entryCount, [&panel](uint16_t a, uint16_t b) {
        int16_t order = compareEntryKeys(&panel.entries[a], &panel.entries[b]);
        return order != 0 ? order < 0 : a < b;
    });
}

// The first entry of panel (by index) whose key equals that of entry, or nullptr.
DirEntry* findInIndex(Panel& panel, const DirEntry* entry) {
    uint16_t* end = keyIndex + panel.entryCount;
    uint16_t* at = std::lower_bound(keyIndex, end, entry, [&panel](uint16_t i, const DirEntry* key) {
        return compareEntryKeys(&panel.entries[i], key) < 0;
    });
    if (at == end || compareEntryKeys(&panel.entries[*at], entry) != 0) return nullptr;
    return &panel.entries[*at];
}

uint32_t timestampOf(const DirEntry* entry) {
    uint32_t stamp = 0;
    entryTimestamp(entry, &stamp);
    return stamp;
}

}  // namespace

void compareDirectories() {
    Panel& left = state.panels[LEFT_PANEL];
    Panel& right = state.panels[RIGHT_PANEL];
    clearTags(right);
    clearTags(left);

    buildKeyIndex(right);
    for (unsigned i = 0; i < left.entryCount; ++i) {
        DirEntry* entry = &left.entries[i];
        DirEntry* match = findInIndex(right, entry);
        if (match == nullptr) {
            tagEntry(left, entry);
            continue;
        }
        uint32_t leftTime = timestampOf(entry);
        uint32_t rightTime = timestampOf(match);
        if (leftTime > rightTime) tagEntry(left, entry);
        else if (rightTime > leftTime) tagEntry(right, match);
    }

    buildKeyIndex(left);
    for (unsigned i = 0; i < right.entryCount; ++i) {
        DirEntry* entry = &right.entries[i];
        if (findInIndex(left, entry) == nullptr) tagEntry(right, entry);
    }

    untagParentEntries();
    if (left.taggedCount == 0 && right.taggedCount == 0)
        showMessage(identicalText, state.colours.infoColour);
    redrawPanel(state.activeSide);
    redrawPanel(otherSide(state.activeSide));
}
