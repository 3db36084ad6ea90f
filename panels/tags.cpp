// Tags: setting, clearing and visiting the marks, and keeping the counts.
#include "panels/tags.h"

#include "panels/entry.h"
#include "panels/entry_line.h"
#include "panels/panel_rows.h"

namespace {

constexpr char UNTAG_MARK = ' ';

void setTag(Panel& panel, DirEntry& entry, bool tagged) {
    entry.text[ENTRY_TAG] = tagged ? TAG_MARK : UNTAG_MARK;
    panel.taggedCount = int16_t(panel.taggedCount + (tagged ? 1 : -1));
}

// Removes the tag of a tagged parent entry at index 0; true when it did.
bool untagParentAtTop(Panel& panel) {
    DirEntry& first = panel.entries[0];
    if (!entryIsParent(&first) || !entryIsTagged(&first)) return false;
    setTag(panel, first, false);
    return true;
}

bool qualifiesForTagAll(const DirEntry& entry) {
    if (entry.text[ENTRY_KIND] == FILE_MARKER) return true;
    return state.settings.plusTagsDirectories != 0 && !entryIsParent(&entry);
}

// The records that carry tag marks: the entries, or an empty panel's one
// record, the empty-directory line, which Insert and the mouse can tag like an
// entry and which must be counted and untagged like one.
uint16_t taggableRecords(const Panel& panel) {
    return panel.entryCount > 0 ? panel.entryCount : 1;
}

}  // namespace

void toggleTag(uint16_t row, uint16_t column) {
    PanelSide side = sideOfColumn(column);
    Panel& panel = state.panels[side];
    DirEntry* onRow = entryOnRow(side, row);
    if (!onRow) return;
    DirEntry& entry = *onRow;
    if (entryIsTagged(&entry))
        setTag(panel, entry, false);
    else if (!entryIsParent(&entry))
        setTag(panel, entry, true);
    writeEntryLine(&entry, row, side, normalEntryColour(&entry));
}

// Files, and directories when plusTagsDirectories is set, are tagged; the
// others keep their marks, and the count is of every mark that is set.
void tagAll() {
    Panel& panel = activePanel();
    for (uint16_t i = 0; i < panel.entryCount; ++i)
        if (qualifiesForTagAll(panel.entries[i])) panel.entries[i].text[ENTRY_TAG] = TAG_MARK;
    int16_t tagged = 0;
    for (uint16_t i = 0; i < taggableRecords(panel); ++i)
        if (entryIsTagged(&panel.entries[i])) ++tagged;
    panel.taggedCount = tagged;
    redrawPanel(state.activeSide);
}

void untagAll() {
    Panel& panel = activePanel();
    panel.taggedCount = 0;
    for (uint16_t i = 0; i < taggableRecords(panel); ++i)
        panel.entries[i].text[ENTRY_TAG] = UNTAG_MARK;
    redrawPanel(state.activeSide);
}

void tagEntry(Panel& panel, DirEntry* entry) { setTag(panel, *entry, true); }

void clearTagMark(DirEntry* entry) { entry->text[ENTRY_TAG] = UNTAG_MARK; }

void clearTagMarks(Panel& panel) {
    for (unsigned i = 0; i < panel.entryCount; ++i)
        if (entryIsTagged(&panel.entries[i])) clearTagMark(&panel.entries[i]);
}

void clearTags(Panel& panel) {
    clearTagMarks(panel);
    panel.taggedCount = 0;
}

void untagParentEntries() {
    if (untagParentAtTop(state.panels[LEFT_PANEL])) return;
    untagParentAtTop(state.panels[RIGHT_PANEL]);
}
