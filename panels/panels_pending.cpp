// Placeholder until the panels land.
#include "panels/cursor.h"
#include "panels/display.h"
#include "panels/entry.h"
#include "panels/listing.h"

int16_t compareEntryKeys(const DirEntry*, const DirEntry*) { return 0; }
void entryFileName(const DirEntry*, char* name) { name[0] = '\0'; }
void entryTimestamp(const DirEntry*, uint32_t* stamp) { *stamp = 0; }
// Gives the same answer as a path that does not fit: out empty and nullptr returned.
char* joinPath(const char*, const char*, char* out, size_t) { out[0] = '\0'; return nullptr; }
bool entryIsDirectory(const DirEntry*) { return false; }
bool entryIsTagged(const DirEntry*) { return false; }
bool entryIsParent(const DirEntry*) { return false; }
// Only total is written; entries stays as it was.
uint16_t listDirectory(DirEntry*, uint64_t* total) { *total = 0; return 0; }
uint16_t scanDirectory(DirEntry*, uint64_t* total) { *total = 0; return 0; }
void drawScreenFrame() {}
void queryCurrentPath() {}
void activatePanel(PanelSide) {}
void loadPanel(PanelSide) {}
void changeDrive(uint16_t) {}
void drawCursorNormal() {}
void drawCursorHighlighted(uint16_t, uint16_t) {}
void moveCursorDown() {}
void scrollListUp() {}
void scrollListDown() {}
void toggleTag(uint16_t, uint16_t) {}
void redrawPanel(PanelSide) {}
void selectedFileName(char* name) { name[0] = '\0'; }
void untagParentEntries() {}
uint16_t activeEntryCount() { return 0; }
