// Tags: the marks in position 38 of the records and each panel's taggedCount.
// Nothing else sets or clears them.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "panels/entry.h"

// Insert and mouse button 2: tags or untags the record on list row row of the
// panel of column and draws it. The parent entry is never tagged.
void toggleTag(uint16_t row, uint16_t column);
// Keypad +: tags the files of the active panel, and its directories when
// plusTagsDirectories is set; the count is of every mark that is set.
void tagAll();
// Keypad -: untags every record of the active panel.
void untagAll();

// Tags an entry of panel and counts it.
void tagEntry(Panel& panel, DirEntry* entry);
// Untags an entry by writing a blank into its tag mark; taggedCount is left alone.
void clearTagMark(DirEntry* entry);
// Clears every tag mark of panel; taggedCount is left alone.
void clearTagMarks(Panel& panel);
// Clears every tag mark of panel and its count.
void clearTags(Panel& panel);
// Removes the tag of a tagged parent entry, of the left panel or else of the right one.
void untagParentEntries();

// Hands each tagged entry of panel, in list order, to visit (bool visit(DirEntry*))
// and then clears its mark; stops after the first entry for which visit returns
// false, leaving the marks not yet visited. Returns false when it stopped early.
// taggedCount is left alone.
template <typename Visit>
bool visitTaggedEntries(Panel& panel, Visit&& visit) {
    for (unsigned i = 0; i < panel.entryCount; ++i) {
        DirEntry* entry = &panel.entries[i];
        if (!entryIsTagged(entry)) continue;
        bool goOn = visit(entry);
        clearTagMark(entry);
        if (!goOn) return false;
    }
    return true;
}
