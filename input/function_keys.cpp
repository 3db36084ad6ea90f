// F1 to F12 run the menu bar's commands; Alt+F1 to Alt+F12 the user commands.
#include "input/function_keys.h"

#include <cstring>

#include "core/state.h"
#include "input/menu_table.h"

namespace {

// The scan codes of F1 to F12, in menu order.
const UCHAR FUNCTION_KEY_SCANS[MENU_COMMAND_COUNT] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                                      0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
// Alt+F1 to Alt+F12 select the templates af01 to af12.
const UCHAR ALT_FUNCTION_KEY_SCANS[USER_COMMAND_COUNT] = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,
                                                          0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};

// The position of scan in table, or count when it is not there.
unsigned indexOfScan(const UCHAR* table, unsigned count, UCHAR scan) {
    unsigned i = 0;
    while (i < count && table[i] != scan) ++i;
    return i;
}

// Appends count characters of text to out; false, with out as it was, when
// they do not fit with the terminator.
bool appendBounded(char* out, size_t capacity, size_t& length, const char* text, size_t count) {
    if (count >= capacity - length) return false;
    std::memcpy(out + length, text, count);
    length += count;
    out[length] = '\0';
    return true;
}

// Whether a name appended now would begin a word of the command: at the start,
// or after a blank, with nothing but quote characters between. Inside a word
// ("x%sy", "--file=%s") the name cannot be taken for an option.
bool startsWord(const char* out, size_t length) {
    while (length > 0 && (out[length - 1] == '"' || out[length - 1] == '\'')) --length;
    return length == 0 || out[length - 1] == ' ' || out[length - 1] == '\t';
}

}  // namespace

void runFunctionKey() {
    unsigned index = indexOfScan(FUNCTION_KEY_SCANS, MENU_COMMAND_COUNT, state.keyInfo.chScan);
    if (index < MENU_COMMAND_COUNT) runMenuCommand(index);
}

void runUserCommandKey() {
    unsigned index = indexOfScan(ALT_FUNCTION_KEY_SCANS, USER_COMMAND_COUNT, state.keyInfo.chScan);
    if (index < USER_COMMAND_COUNT) runUserCommand(index);
}

// The template is a format with the name as its one argument. Every "%s" gives
// the name (there is nothing else it could read), "%%" a percent sign, and any
// other conversion stays as it is written.
bool expandUserCommand(const char* templateText, const char* name, char* out, size_t capacity) {
    if (capacity == 0) return false;
    size_t length = 0;
    out[0] = '\0';
    const size_t nameLength = std::strlen(name);
    for (const char* p = templateText; *p; ++p) {
        bool fits;
        if (p[0] == '%' && p[1] == 's') {
            // A name beginning a word with "-" would reach the command as an
            // option; as a path of the current directory it stays a name.
            bool guard = name[0] == '-' && startsWord(out, length);
            fits = (!guard || appendBounded(out, capacity, length, "./", 2)) &&
                   appendBounded(out, capacity, length, name, nameLength);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            fits = appendBounded(out, capacity, length, "%", 1);
            ++p;
        } else {
            fits = appendBounded(out, capacity, length, p, 1);
        }
        if (!fits) {
            out[0] = '\0';
            return false;
        }
    }
    return true;
}
