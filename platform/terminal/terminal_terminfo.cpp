/*
 * Looks up capabilities through the terminfo library and strips padding from string results.
 * loadTerminfo comes first: it records its outcome in a shared flag, and while that is false,
 * lookups by name report the capability as absent.
 */
#include "platform/terminal/terminal_terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

bool loaded = false;

// Padding ("$<5>") is for real serial terminals; emulators need none, and it
// must never reach the terminal as text.
std::string withoutPadding(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p + 2;
            while (*end && *end != '>') ++end;
            // An unclosed "$<" stays as text, while "ab$<5>c" becomes "abc".
            if (*end == '>') {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

}  // namespace

bool loadTerminfo(int fd) {
    int error = 0;
    loaded = setupterm(nullptr, fd, &error) == OK;
    return loaded;
}

std::string terminfoString(const char* name) {
    if (!loaded) return "";
    const char* value = tigetstr(name);
    // tigetstr returns null for an absent capability and -1 for a name that is no string
    // capability.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
    return withoutPadding(value);
}

bool terminfoFlag(const char* name) {
    return loaded && tigetflag(name) > 0;
}

int terminfoNumber(const char* name) {
    if (!loaded) return -1;
    int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

std::string terminfoFormat(const std::string& capability, int first, int second) {
    const char* text = tiparm(capability.c_str(), first, second);
    return text ? withoutPadding(text) : "";
}
