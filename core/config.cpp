// The configuration file: one setting a line, key in positions 1 to 4, ":" in
// position 5, position 6 skipped, the value from position 7 on.
#include "core/config.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "core/text.h"
#include "platform/config_files.h"

namespace {

// A line read with this size has at most 127 characters; a longer line comes in
// pieces, and each piece is handled as a line of its own.
constexpr int LINE_PIECE_SIZE = 128;
constexpr size_t KEY_LENGTH = 4;
constexpr size_t COLON_INDEX = 4;
constexpr size_t VALUE_INDEX = 6;

enum class SettingKind { UserCommand, ConfirmErase, PlusTagsDirectories, OpenCommand, Colour, HostNames };

struct SettingKey {
    const char* key;
    SettingKind kind;
    unsigned index;  // the template slot or the colour
};

// In the order they are tested; the keys differ, so the order has no effect.
const SettingKey SETTING_KEYS[] = {
    {"af01", SettingKind::UserCommand, 0},  {"af02", SettingKind::UserCommand, 1},
    {"af03", SettingKind::UserCommand, 2},  {"af04", SettingKind::UserCommand, 3},
    {"af05", SettingKind::UserCommand, 4},  {"af06", SettingKind::UserCommand, 5},
    {"af07", SettingKind::UserCommand, 6},  {"af08", SettingKind::UserCommand, 7},
    {"af09", SettingKind::UserCommand, 8},  {"af10", SettingKind::UserCommand, 9},
    {"af11", SettingKind::UserCommand, 10}, {"af12", SettingKind::UserCommand, 11},
    {"del0", SettingKind::ConfirmErase, 0}, {"plus", SettingKind::PlusTagsDirectories, 0},
    {"entr", SettingKind::OpenCommand, 0},  {"clr0", SettingKind::Colour, 0},
    {"clr1", SettingKind::Colour, 1},       {"clr2", SettingKind::Colour, 2},
    {"clr3", SettingKind::Colour, 3},       {"clr4", SettingKind::Colour, 4},
    {"clr5", SettingKind::Colour, 5},       {"clr6", SettingKind::Colour, 6},
    {"clr7", SettingKind::Colour, 7},
    // Beyond the design's keys, off unless set: row 23 shows the host names.
    {"long", SettingKind::HostNames, 0},
};

uint8_t* colourSlot(unsigned index) {
    ColourScheme& c = state.colours;
    uint8_t* slots[] = {&c.cursorColour, &c.panelColour, &c.taggedColour, &c.taggedCursorColour,
                        &c.titleColour,  &c.menuColour,  &c.errorColour,  &c.infoColour};
    return slots[index];
}

// The line ends after its last graphic character; this also removes the line end.
void trimTrailingNonGraphic(char* line) { line[graphicLength(line, std::strlen(line))] = '\0'; }

bool beginsWithOff(const char* value) { return std::strncmp(value, "off", 3) == 0; }

// Values that do not fit a slot are cut to its 74 characters.
void copySetting(char* slot, const char* value) { copyBounded(slot, SETTING_TEXT_SIZE, value); }

// "%2x": blanks skipped, at most two hexadecimal digits. A value that does not
// begin with a digit gives no number and leaves the colour as it was.
// sscanf alone would also take a sign ("-1" gives 0xFF), so the first
// character after the blanks must be a digit.
void readColour(unsigned index, const char* value) {
    const char* digits = value;
    while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
    if (!std::isxdigit(static_cast<unsigned char>(*digits))) return;
    unsigned number = 0;
    if (std::sscanf(digits, "%2x", &number) == 1) *colourSlot(index) = uint8_t(number & 0xFF);
}

void applySetting(const SettingKey& key, const char* value) {
    switch (key.kind) {
        case SettingKind::UserCommand:
            copySetting(state.settings.userCommands[key.index], value);
            break;
        case SettingKind::ConfirmErase:
            if (beginsWithOff(value)) state.settings.confirmErase = 0;
            break;
        case SettingKind::PlusTagsDirectories:
            // "off" here switches the tagging of directories on.
            if (beginsWithOff(value)) state.settings.plusTagsDirectories = 1;
            break;
        case SettingKind::OpenCommand:
            if (beginsWithOff(value))
                state.settings.openCommand[0] = '\0';
            else
                copySetting(state.settings.openCommand, value);
            break;
        case SettingKind::Colour: readColour(key.index, value); break;
        case SettingKind::HostNames:
            // "on" or "off"; any other value changes nothing.
            if (std::strncmp(value, "on", 2) == 0) state.settings.showHostNames = 1;
            if (beginsWithOff(value)) state.settings.showHostNames = 0;
            break;
    }
}

void processLine(char* line) {
    if (std::strlen(line) <= COLON_INDEX || line[COLON_INDEX] != ':') return;
    trimTrailingNonGraphic(line);
    lowerLetters(line, std::strlen(line));
    size_t length = std::strlen(line);
    const char* value = length > VALUE_INDEX ? line + VALUE_INDEX : "";
    for (const SettingKey& key : SETTING_KEYS) {
        if (std::strncmp(line, key.key, KEY_LENGTH) == 0) {
            applySetting(key, value);
            return;
        }
    }
}

}  // namespace

bool readConfiguration() {
    // A relative path names the file relative to the folder the program was
    // started in: the process's own working directory never moves, only the
    // panels' drives and directories do. Only a regular file opens, at once
    // and without waiting (a folder, a device or a pipe is refused); it is
    // read to its end a line at a time, and one too large to be read whole is
    // refused, so no line is ever taken from a file that was cut.
    HCONFIG file = 0;
    state.lastReturnCode = CfgOpen(state.settings.configPath, &file);
    if (state.lastReturnCode != NO_ERROR) return false;
    char line[LINE_PIECE_SIZE];
    USHORT count = 0;
    for (;;) {
        state.lastReturnCode = CfgReadLine(file, line, sizeof line, &count);
        if (state.lastReturnCode != NO_ERROR || count == 0) break;
        processLine(line);
    }
    // A file whose reading fails is reported as one that cannot be read, not
    // taken for a shorter one.
    bool unreadable = state.lastReturnCode != NO_ERROR;
    state.lastReturnCode = CfgClose(file);
    return !unreadable;
}
