// The twelve commands of the menu bar, shared by the function keys F1 to F12
// and by the mouse on row 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct MenuCommand {
    const char* label;
    void (*action)();
    bool needsEntries;    // runs only while the active panel has entries
    uint16_t lastColumn;  // the item owns the columns after the previous item's up to this one
};

constexpr unsigned MENU_COMMAND_COUNT = 12;

// In menu order, Help first. Not const so that a test can watch the actions.
extern MenuCommand menuCommands[MENU_COMMAND_COUNT];

// The item that owns a column of row 0 (0 to 79).
unsigned menuIndexOfColumn(uint16_t column);
// Runs the item's action, unless it needs entries and the active panel has none.
void runMenuCommand(unsigned index);
// Fills the template of user command index (0 for af01) with the selected name
// and runs it in the command interpreter.
void runUserCommand(unsigned index);
// Expands a user command template: "%s" the name ("./" before a name that
// begins with "-" where it begins a word), "%%" a percent sign. Never
// reads anything but the one name and never writes past capacity. False, and
// out empty, when the command does not fit: a cut command would be another one.
bool expandUserCommand(const char* templateText, const char* name, char* out, size_t capacity);
