#include "platform/terminal/terminal_keys.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/common/cp437.h"
#include "platform/terminal/terminal_mouse.h"

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char BEL = 0x07;
constexpr size_t LEGACY_MOUSE_LENGTH = 6;  // "\e[M" and three bytes
constexpr size_t CONSOLE_KEY_LENGTH = 4;   // "\e[[" and a letter

constexpr UCHAR GREY = 0xE0;  // chChar of the grey cursor-block keys

// The keys that terminals name with escape sequences.
enum class Named {
    Up, Down, Right, Left, Home, End, Insert, Delete, PageUp, PageDown, Begin,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

const UCHAR GREY_SCANS[] = {SCAN_UP,      SCAN_DOWN,      SCAN_RIGHT,      SCAN_LEFT,
                            SCAN_HOME,    SCAN_END,       SCAN_INSERT,     SCAN_DELETE,
                            SCAN_PAGE_UP, SCAN_PAGE_DOWN, SCAN_KEYPAD_FIVE};

// Function-key scan codes, F1 to F12, plain and with each modifier.
const UCHAR F_PLAIN[12] = {SCAN_F1, SCAN_F2, SCAN_F3, SCAN_F4,  SCAN_F5,  SCAN_F6,
                           SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10, SCAN_F11, SCAN_F12};
const UCHAR F_SHIFT[12] = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
const UCHAR F_CTRL[12] = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
const UCHAR F_ALT[12] = {SCAN_ALT_F1, SCAN_ALT_F2, SCAN_ALT_F3, SCAN_ALT_F4,  SCAN_ALT_F5,  SCAN_ALT_F6,
                         SCAN_ALT_F7, SCAN_ALT_F8, SCAN_ALT_F9, SCAN_ALT_F10, SCAN_ALT_F11, SCAN_ALT_F12};

// The keypad digits' scan codes, 0 to 9.
const UCHAR KEYPAD_DIGIT_SCANS[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// "\e[n~" codes.
struct TildeCode {
    unsigned code;
    Named key;
};
const TildeCode TILDE_CODES[] = {
    {1, Named::Home},   {2, Named::Insert},   {3, Named::Delete}, {4, Named::End},
    {5, Named::PageUp}, {6, Named::PageDown}, {7, Named::Home},   {8, Named::End},
    {11, Named::F1},    {12, Named::F2},      {13, Named::F3},    {14, Named::F4},
    {15, Named::F5},    {17, Named::F6},      {18, Named::F7},    {19, Named::F8},
    {20, Named::F9},    {21, Named::F10},     {23, Named::F11},   {24, Named::F12},
};

// Final letters shared by "\e[..x" and "\eO..x".
struct LetterCode {
    char final;
    Named key;
};
const LetterCode LETTER_CODES[] = {
    {'A', Named::Up},   {'B', Named::Down}, {'C', Named::Right}, {'D', Named::Left},
    {'H', Named::Home}, {'F', Named::End},  {'E', Named::Begin}, {'P', Named::F1},
    {'Q', Named::F2},   {'R', Named::F3},   {'S', Named::F4},
};

// Keypad keys in application keypad mode ("\eO" and a letter).
struct KeypadCode {
    char final;
    UCHAR chChar;
    UCHAR scan;
};
const KeypadCode KEYPAD_CODES[] = {
    {'j', '*', SCAN_KEYPAD_STAR}, {'k', '+', SCAN_KEYPAD_PLUS},
    {'l', '+', SCAN_KEYPAD_PLUS}, {'m', '-', SCAN_KEYPAD_MINUS},
    {'n', '.', SCAN_DELETE},      {'o', '/', SCAN_ENHANCED},
    {'M', '\r', SCAN_ENHANCED},   {'X', '=', 0},
};
// The Linux console's own keypad letters, which xterm uses for F1 to F4.
const KeypadCode LINUX_KEYPAD_CODES[] = {
    {'Q', '/', SCAN_ENHANCED},
    {'R', '*', SCAN_KEYPAD_STAR},
    {'S', '-', SCAN_KEYPAD_MINUS},
};

// The kitty keyboard protocol's keypad keys, from KP_0 (57399) on.
constexpr unsigned KITTY_KEYPAD_FIRST = 57399;
const KeypadCode KITTY_KEYPAD[] = {
    {0, '0', 0x52},
    {0, '1', 0x4F},
    {0, '2', 0x50},
    {0, '3', 0x51},
    {0, '4', 0x4B},
    {0, '5', 0x4C},
    {0, '6', 0x4D},
    {0, '7', 0x47},
    {0, '8', 0x48},
    {0, '9', 0x49},
    {0, '.', SCAN_DELETE},        // KP_DECIMAL
    {0, '/', SCAN_ENHANCED},      // KP_DIVIDE
    {0, '*', SCAN_KEYPAD_STAR},   // KP_MULTIPLY
    {0, '-', SCAN_KEYPAD_MINUS},  // KP_SUBTRACT
    {0, '+', SCAN_KEYPAD_PLUS},   // KP_ADD
    {0, '\r', SCAN_ENHANCED},     // KP_ENTER
    {0, '=', 0},                  // KP_EQUAL
    {0, ',', 0},                  // KP_SEPARATOR
    {0, 0, SCAN_LEFT},
    {0, 0, SCAN_RIGHT},
    {0, 0, SCAN_UP},
    {0, 0, SCAN_DOWN},
    {0, 0, SCAN_PAGE_UP},
    {0, 0, SCAN_PAGE_DOWN},
    {0, 0, SCAN_HOME},
    {0, 0, SCAN_END},
    {0, 0, SCAN_INSERT},
    {0, 0, SCAN_DELETE},
    {0, 0, SCAN_KEYPAD_FIVE},
};
constexpr unsigned KITTY_PRIVATE_FIRST = 57344;  // the protocol's own key numbers

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// "1 + bits" as xterm and kitty send it; caps and num lock are not modifiers here.
Modifiers modifiersFrom(unsigned parameter) {
    unsigned bits = parameter > 0 ? parameter - 1 : 0;
    Modifiers m;
    m.shift = bits & 1;
    m.alt = bits & (2 | 8);  // Alt, and xterm's Meta
    m.ctrl = bits & 4;
    return m;
}

InputToken incomplete(SequenceRest rest = SequenceRest::None, size_t restLength = 0) {
    InputToken t;
    t.rest = rest;
    t.restLength = restLength;
    return t;
}

InputToken ignored(size_t length) {
    InputToken t;
    t.kind = InputKind::Ignored;
    t.length = length;
    return t;
}

// The first length bytes of a control sequence that is not taken: they are
// skipped, and so is what comes of its rest.
InputToken cutShort(size_t length, SequenceRest rest, size_t restLength = 0) {
    InputToken t = ignored(length);
    t.rest = rest;
    t.restLength = restLength;
    return t;
}

InputToken key(UCHAR chChar, UCHAR scan, size_t length) {
    InputToken t;
    t.kind = InputKind::Key;
    t.length = length;
    t.key.chChar = chChar;
    t.key.chScan = scan;
    return t;
}

InputToken escapeKey() { return key(ESC, SCAN_ESC, 1); }

// What a control sequence that has begun but not ended gives: wait for more,
// or, when nothing more came in time, none of it (and none of its rest) is a key.
InputToken unfinished(std::string_view bytes, bool atEnd, SequenceRest rest,
                      size_t restLength = 0) {
    return atEnd ? cutShort(bytes.size(), rest, restLength) : incomplete(rest, restLength);
}

InputToken historyBack(size_t length) { return key(0, SCAN_UP, length); }
InputToken historyForward(size_t length) { return key(0, SCAN_DOWN, length); }

InputToken namedKey(Named named, Modifiers m, size_t length) {
    if (named >= Named::F1) {
        unsigned n = unsigned(named) - unsigned(Named::F1);
        const UCHAR* scans = m.alt ? F_ALT : m.ctrl ? F_CTRL : m.shift ? F_SHIFT : F_PLAIN;
        return key(0, scans[n], length);
    }
    if (named == Named::Begin) return ignored(length);
    // The terminal's arrows are the grey ones; with Ctrl or Alt, Up and Down
    // are the second keys for the keypad's history keys.
    if ((m.ctrl || m.alt) && named == Named::Up) return historyBack(length);
    if ((m.ctrl || m.alt) && named == Named::Down) return historyForward(length);
    return key(GREY, GREY_SCANS[unsigned(named)], length);
}

// One byte that is not part of an escape sequence.
InputToken singleByte(UCHAR byte, size_t length) {
    switch (byte) {
        case 0x7F:
        case 0x08:
            return key('\b', SCAN_BACKSPACE, length);
        case '\r':
        case '\n':
            return key('\r', SCAN_ENTER, length);
        case '\t':
            return key('\t', SCAN_TAB, length);
        case 0x10:
            return historyBack(length);  // Ctrl+P
        case 0x0E:
            return historyForward(length);  // Ctrl+N
        case ESC:
            return key(ESC, SCAN_ESC, length);
        case 0x00:
            return ignored(length);
        default:
            return key(byte, 0, length);
    }
}

// A typed character given as a code point: its CP437 byte, or nothing.
InputToken character(uint32_t codePoint, size_t length) {
    int byte = unicodeToCp437(codePoint);
    if (byte < 0) return ignored(length);
    return key(UCHAR(byte), 0, length);
}

// Alt with a character: the second keys for tagging all and untagging all.
InputToken altCharacter(uint32_t codePoint, size_t length) {
    if (codePoint == '=') return key(0, SCAN_KEYPAD_PLUS, length);
    if (codePoint == '-') return key(0, SCAN_KEYPAD_MINUS, length);
    return ignored(length);
}

InputToken utf8Character(std::string_view bytes, bool atEnd) {
    UCHAR lead = UCHAR(bytes[0]);
    size_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
    if (size == 0) return ignored(1);
    uint32_t codePoint = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        if (i >= bytes.size()) return atEnd ? ignored(i) : incomplete();
        UCHAR next = UCHAR(bytes[i]);
        if ((next & 0xC0) != 0x80) return ignored(i);
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    return character(codePoint, size);
}

// A parsed "\e[" sequence.
struct ControlSequence {
    static constexpr unsigned FIELDS = 8;
    static constexpr unsigned PARTS = 4;
    char marker = 0;        // '<', '=', '>' or '?' right after "\e["
    char intermediate = 0;  // 0x20 to 0x2F before the final byte
    char final = 0;
    unsigned values[FIELDS][PARTS] = {};
    bool given[FIELDS][PARTS] = {};
    unsigned fields = 0;

    unsigned value(unsigned field, unsigned fallback, unsigned part = 0) const {
        return field < fields && given[field][part] ? values[field][part] : fallback;
    }
};

bool isFinalByte(UCHAR c) { return c >= 0x40 && c <= 0x7E; }
bool isParameterByte(UCHAR c) { return c >= 0x20 && c <= 0x3F; }

enum class Parsed {
    Whole,    // the whole sequence, length bytes
    More,     // more bytes are needed
    TooLong,  // length bytes and no end yet: junk, whose rest is skipped too
    Broken,   // cut off by a control byte after length bytes
};

// Parses bytes from after "\e[" into sequence.
Parsed parseControlSequence(std::string_view bytes, ControlSequence& sequence, size_t& length) {
    size_t i = 2;
    if (i < bytes.size() && bytes[i] != 0 && std::strchr("<=>?", bytes[i]))
        sequence.marker = bytes[i++];
    unsigned field = 0, part = 0;
    bool anyField = false;
    for (; i < bytes.size(); ++i) {
        length = i;
        if (i >= LONGEST_SEQUENCE) return Parsed::TooLong;
        UCHAR c = UCHAR(bytes[i]);
        if (c >= '0' && c <= '9') {
            anyField = true;
            if (field < ControlSequence::FIELDS && part < ControlSequence::PARTS) {
                unsigned& v = sequence.values[field][part];
                v = v > 100000000u ? v : v * 10 + (c - '0');
                sequence.given[field][part] = true;
            }
        } else if (c == ';') {
            anyField = true;
            ++field;
            part = 0;
        } else if (c == ':') {
            anyField = true;
            ++part;
        } else if (c >= 0x20 && c <= 0x2F) {
            sequence.intermediate = char(c);
        } else if (isFinalByte(c)) {
            sequence.final = char(c);
            sequence.fields = anyField ? field + 1 : 0;
            if (sequence.fields > ControlSequence::FIELDS)
                sequence.fields = ControlSequence::FIELDS;
            length = i + 1;
            return Parsed::Whole;
        } else {
            return Parsed::Broken;  // a control byte inside: the sequence was cut off
        }
    }
    return Parsed::More;
}

InputToken kittyKeypadKey(unsigned code, Modifiers m, size_t length) {
    const KeypadCode& k = KITTY_KEYPAD[code - KITTY_KEYPAD_FIRST];
    if (m.alt && (k.scan == SCAN_KEYPAD_PLUS || k.scan == SCAN_KEYPAD_MINUS))
        return key(0, k.scan, length);
    return key(k.chChar, k.scan, length);
}

// "\e[code;mods u" of the kitty keyboard protocol.
InputToken kittyKey(const ControlSequence& s, size_t length) {
    unsigned code = s.value(0, 0);
    Modifiers m = modifiersFrom(s.value(1, 1));
    unsigned event = s.value(1, 1, 1);
    if (event == 3) return ignored(length);  // a release
    unsigned keypadLast = KITTY_KEYPAD_FIRST + sizeof KITTY_KEYPAD / sizeof KITTY_KEYPAD[0];
    if (code >= KITTY_KEYPAD_FIRST && code < keypadLast) return kittyKeypadKey(code, m, length);
    if (code >= KITTY_PRIVATE_FIRST) return ignored(length);
    switch (code) {
        case 27:
            return key(ESC, SCAN_ESC, length);
        case 13:
            return m.ctrl || m.alt ? ignored(length) : key('\r', SCAN_ENTER, length);
        case 9:
            if (m.ctrl || m.alt) return ignored(length);
            return m.shift ? key(0, SCAN_TAB, length) : key('\t', SCAN_TAB, length);
        case 127:
        case 8:
            return m.ctrl || m.alt ? ignored(length) : key('\b', SCAN_BACKSPACE, length);
        default:
            break;
    }
    if (code < 0x20) return ignored(length);
    // The shifted key, where the terminal reports alternate keys ("97:65").
    unsigned shifted = s.value(0, 0, 1);
    if (m.alt) {
        if (m.ctrl) return ignored(length);
        return altCharacter(m.shift && shifted ? shifted : code, length);
    }
    if (m.ctrl) {
        // Ctrl with a letter is the control byte the letter stands for.
        uint32_t upper = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
        if (upper > '@' && upper <= '_') return singleByte(UCHAR(upper & 0x1F), length);
        return ignored(length);
    }
    // Where every key comes as a code, a typed key carries its text (the
    // layout's character, with Shift and CapsLock applied) as the third field.
    unsigned text = s.value(2, 0);
    if (text >= 0x20) return character(text, length);
    if (m.shift && shifted) return character(shifted, length);
    if (m.shift && code >= 'a' && code <= 'z') return character(code - 'a' + 'A', length);
    return character(code, length);
}

InputToken letterKey(char final, unsigned modifiers, size_t length) {
    for (const LetterCode& c : LETTER_CODES)
        if (c.final == final) return namedKey(c.key, modifiersFrom(modifiers), length);
    return ignored(length);
}

InputToken mouseReport(const MouseReport& report, size_t length) {
    InputToken t;
    t.length = length;
    t.kind = mouseEventFromReport(report, t.mouse) ? InputKind::Mouse : InputKind::Ignored;
    return t;
}

InputToken controlSequence(std::string_view bytes, bool atEnd) {
    // The Linux console's F1 to F5: "\e[[A" to "\e[[E".
    if (bytes.size() > 2 && bytes[2] == '[') {
        if (bytes.size() < CONSOLE_KEY_LENGTH)
            return unfinished(bytes, atEnd, SequenceRest::Bytes, CONSOLE_KEY_LENGTH - bytes.size());
        char c = bytes[3];
        if (c >= 'A' && c <= 'E') return namedKey(Named(unsigned(Named::F1) + (c - 'A')), {}, 4);
        return ignored(4);
    }
    // A legacy mouse report: "\e[M" and three bytes.
    if (bytes.size() > 2 && bytes[2] == 'M') {
        if (bytes.size() < LEGACY_MOUSE_LENGTH)
            return unfinished(bytes, atEnd, SequenceRest::Bytes,
                              LEGACY_MOUSE_LENGTH - bytes.size());
        return mouseReport(legacyMouseReport(UCHAR(bytes[3]), UCHAR(bytes[4]), UCHAR(bytes[5])), 6);
    }
    ControlSequence s;
    size_t length = 0;
    switch (parseControlSequence(bytes, s, length)) {
        case Parsed::More: return unfinished(bytes, atEnd, SequenceRest::FinalByte);
        case Parsed::TooLong: return cutShort(length, SequenceRest::FinalByte);
        case Parsed::Broken: return ignored(length);
        case Parsed::Whole: break;
    }

    if (s.marker == '<' && (s.final == 'M' || s.final == 'm'))
        return mouseReport(MouseReport{s.value(0, 0), s.value(1, 0), s.value(2, 0), s.final == 'm'},
                           length);
    if (s.marker == '?' && s.final == 'u') {
        InputToken t;
        t.kind = InputKind::KittyFlags;
        t.length = length;
        t.kittyFlags = s.value(0, 0);
        return t;
    }
    if (s.marker != 0 || s.intermediate != 0) return ignored(length);  // answers to queries
    if (s.final == '~') {
        unsigned code = s.value(0, 0);
        for (const TildeCode& c : TILDE_CODES)
            if (c.code == code) return namedKey(c.key, modifiersFrom(s.value(1, 1)), length);
        return ignored(length);
    }
    if (s.final == 'u') return kittyKey(s, length);
    if (s.final == 'Z') return key(0, SCAN_TAB, length);  // Shift+Tab
    // rxvt's Shift+arrows: "\e[a" to "\e[d".
    if (s.final >= 'a' && s.final <= 'd') return letterKey(char(s.final - 'a' + 'A'), 1, length);
    return letterKey(s.final, s.value(1, 1), length);
}

InputToken keypadKey(const KeypadCode* table, size_t count, char final, size_t length,
                     bool* found) {
    for (size_t i = 0; i < count; ++i) {
        if (table[i].final == final) {
            *found = true;
            return key(table[i].chChar, table[i].scan, length);
        }
    }
    *found = false;
    return ignored(length);
}

// "\eO" and a letter: application cursor and keypad keys, F1 to F4.
InputToken singleShift(std::string_view bytes, TerminalFlavour flavour, bool atEnd) {
    size_t i = 2;
    unsigned modifiers = 1;
    // Old xterms put a one-digit modifier between: "\eO3P".
    if (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
        modifiers = unsigned(bytes[i] - '0');
        ++i;
    }
    if (i >= bytes.size()) return unfinished(bytes, atEnd, SequenceRest::FinalByte);
    char final = bytes[i];
    size_t length = i + 1;
    bool found = false;
    if (flavour == TerminalFlavour::LinuxConsole) {
        if (final == 'P') return ignored(length);  // NumLock in application mode
        InputToken t =
            keypadKey(LINUX_KEYPAD_CODES, std::size(LINUX_KEYPAD_CODES), final, length, &found);
        if (found) return t;
    }
    if (final >= 'p' && final <= 'y') {
        unsigned digit = unsigned(final - 'p');
        return key(UCHAR('0' + digit), KEYPAD_DIGIT_SCANS[digit], length);
    }
    InputToken t = keypadKey(KEYPAD_CODES, std::size(KEYPAD_CODES), final, length, &found);
    if (found) return t;
    // rxvt's Ctrl+arrows: "\eOa" to "\eOd".
    if (final >= 'a' && final <= 'd') return letterKey(char(final - 'a' + 'A'), 5, length);
    // Not a key's form: skipped up to where it ends, as a control sequence is.
    if (!isFinalByte(UCHAR(final))) return cutShort(i, SequenceRest::FinalByte);
    return letterKey(final, modifiers, length);
}

// A key that came after an extra Esc: the terminal's way of saying Alt, for
// the keys where Alt means something here. Any other sequence after an Esc is
// an Esc key pressed just before it, and both are kept.
InputToken withAlt(const InputToken& inner) {
    size_t length = inner.length + 1;
    if (inner.kind != InputKind::Key) return escapeKey();
    UCHAR ch = inner.key.chChar, scan = inner.key.chScan;
    for (unsigned n = 0; n < 12; ++n)
        if (ch == 0 && scan == F_PLAIN[n]) return key(0, F_ALT[n], length);
    if (ch == GREY && scan == SCAN_UP) return historyBack(length);
    if (ch == GREY && scan == SCAN_DOWN) return historyForward(length);
    bool keypadPlusOrMinus = scan == SCAN_KEYPAD_PLUS || scan == SCAN_KEYPAD_MINUS;
    if (ch != 0 && keypadPlusOrMinus) return key(0, scan, length);
    return escapeKey();
}

// "\e]" and a text up to BEL or the string terminator "\e\\": answers of the
// terminal that mean nothing here, skipped whole. A control byte ends the
// text without belonging to it, so that no key pressed after a broken one is lost.
InputToken operatingSystemCommand(std::string_view bytes, bool atEnd) {
    for (size_t i = 2; i < bytes.size(); ++i) {
        if (i >= LONGEST_SEQUENCE) return cutShort(i, SequenceRest::StringEnd);
        UCHAR c = UCHAR(bytes[i]);
        if (c == BEL) return ignored(i + 1);
        if (c == ESC) {
            if (i + 1 < bytes.size()) return ignored(bytes[i + 1] == '\\' ? i + 2 : i);
            // The terminator's Esc: its backslash is still to come.
            return atEnd ? cutShort(i + 1, SequenceRest::Bytes, 1)
                         : incomplete(SequenceRest::Bytes, 1);
        }
        if (c < 0x20 || c == 0x7F) return ignored(i);
    }
    return unfinished(bytes, atEnd, SequenceRest::StringEnd);
}

InputToken decodeToken(std::string_view bytes, TerminalFlavour flavour, bool atEnd,
                       bool afterEsc);

// afterEsc: this Esc already follows one. An Esc prefix stands for Alt once;
// a third Esc in a row cannot add to it, so the first is the Esc key alone.
// This keeps the decoder two calls deep for any run of Esc bytes.
InputToken escapeSequence(std::string_view bytes, TerminalFlavour flavour, bool atEnd,
                          bool afterEsc) {
    // A lone Esc, unless more follows at once.
    if (bytes.size() == 1) return atEnd ? escapeKey() : incomplete();
    UCHAR second = UCHAR(bytes[1]);
    if (second == '[') return controlSequence(bytes, atEnd);
    if (second == 'O') return singleShift(bytes, flavour, atEnd);
    if (second == ']') return operatingSystemCommand(bytes, atEnd);
    if (second == ESC) {
        if (afterEsc) return escapeKey();
        InputToken inner = decodeToken(bytes.substr(1), flavour, atEnd, true);
        if (inner.kind == InputKind::Incomplete) return inner;
        // Two Esc keys in a row, not Alt+Esc.
        if (inner.kind == InputKind::Key && inner.length == 1) return escapeKey();
        return withAlt(inner);
    }
    if (second >= 0x20 && second <= 0x7E) return altCharacter(second, 2);
    if (second >= 0x80) {
        InputToken inner = utf8Character(bytes.substr(1), atEnd);
        if (inner.kind == InputKind::Incomplete) return incomplete();
        return ignored(inner.length + 1);
    }
    return ignored(2);  // Alt with a control key
}

InputToken decodeToken(std::string_view bytes, TerminalFlavour flavour, bool atEnd,
                       bool afterEsc) {
    if (bytes.empty()) return incomplete();
    UCHAR first = UCHAR(bytes[0]);
    if (first == ESC) return escapeSequence(bytes, flavour, atEnd, afterEsc);
    if (first >= 0x80) return utf8Character(bytes, atEnd);
    return singleByte(first, 1);
}

}  // namespace

InputToken decodeTerminalInput(std::string_view bytes, TerminalFlavour flavour, bool atEnd) {
    return decodeToken(bytes, flavour, atEnd, false);
}

size_t sequenceRestLength(std::string_view bytes, SequenceRest rest, size_t& restLength,
                          bool& ended) {
    ended = rest == SequenceRest::None;
    if (ended) return 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        UCHAR c = UCHAR(bytes[i]);
        ended = true;
        switch (rest) {
            case SequenceRest::FinalByte:
                if (isParameterByte(c)) break;
                return isFinalByte(c) ? i + 1 : i;
            case SequenceRest::StringEnd:
                if (c == BEL) return i + 1;
                if (c < 0x20 || c == 0x7F) return i;
                break;
            case SequenceRest::Bytes:
                if (c == ESC || restLength == 0) return i;
                if (--restLength == 0) return i + 1;
                break;
            case SequenceRest::None: return i;
        }
        ended = false;
    }
    return bytes.size();
}

TerminalFlavour flavourFor(const char* term, bool insideMultiplexer) {
    if (insideMultiplexer) return TerminalFlavour::Standard;
    if (term && std::strncmp(term, "linux", 5) == 0) return TerminalFlavour::LinuxConsole;
    return TerminalFlavour::Standard;
}

TerminalFlavour flavourForTerminal(const char* term) {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return flavourFor(term, set("TMUX") || set("STY"));
}
