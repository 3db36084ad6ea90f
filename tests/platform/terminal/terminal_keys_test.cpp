// The terminal's key decoder: byte strings and the PC keys they stand for.
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/terminal/terminal_keys_support.h"

namespace {

// Decodes every token of bytes as one burst, the way the backend does.
std::vector<InputToken> decodeAll(const std::string& bytes,
                                  TerminalFlavour flavour = TerminalFlavour::Standard,
                                  bool atEnd = true) {
    // Walks the buffer token by token, moving on by the length the decoder reports. Decoding stops
    // at the first Incomplete token, so bytes left waiting show up only as missing tokens. With
    // atEnd true, the default, a begun sequence is settled at once instead of awaited.
    std::vector<InputToken> tokens;
    size_t at = 0;
    while (at < bytes.size()) {
        InputToken t = decodeTerminalInput(std::string_view(bytes).substr(at), flavour, atEnd);
        if (t.kind == InputKind::Incomplete) break;
        // Each token has to use up at least one byte, since at is all that brings this loop to its
        // end.
        EXPECT_GT(t.length, 0u);
        at += t.length;
        tokens.push_back(t);
    }
    return tokens;
}

// Each row has chChar 0, so the scan code alone names the key. The plain keys F1 to F10 run from
// 0x3B to 0x44, but F11 and F12 jump to 0x85 and 0x86. The parameter after the semicolon is one
// more than the modifier bits: 2 is Shift, 3 is Alt, 5 is Ctrl and 9 is Meta, which counts as Alt
// here. A second Esc in front means Alt as well.
const KeyCase FUNCTION_KEYS[] = {
    {"F1 xterm", "\x1bOP", 0, 0x3B},
    {"F2 xterm", "\x1bOQ", 0, 0x3C},
    {"F3 xterm", "\x1bOR", 0, 0x3D},
    {"F4 xterm", "\x1bOS", 0, 0x3E},
    {"F1 rxvt", "\x1b[11~", 0, 0x3B},
    {"F4 rxvt", "\x1b[14~", 0, 0x3E},
    {"F1 kitty", "\x1b[P", 0, 0x3B},
    {"F1 console", "\x1b[[A", 0, 0x3B},
    {"F5 console", "\x1b[[E", 0, 0x3F},
    {"F5", "\x1b[15~", 0, 0x3F},
    {"F6", "\x1b[17~", 0, 0x40},
    {"F7", "\x1b[18~", 0, 0x41},
    {"F8", "\x1b[19~", 0, 0x42},
    {"F9", "\x1b[20~", 0, 0x43},
    {"F10", "\x1b[21~", 0, 0x44},
    {"F11", "\x1b[23~", 0, 0x85},
    {"F12", "\x1b[24~", 0, 0x86},
    {"Alt+F1", "\x1b[1;3P", 0, 0x68},
    {"Alt+F2", "\x1b[1;3Q", 0, 0x69},
    {"Alt+F3", "\x1b[1;3R", 0, 0x6A},
    {"Alt+F4", "\x1b[1;3S", 0, 0x6B},
    {"Alt+F5", "\x1b[15;3~", 0, 0x6C},
    {"Alt+F10", "\x1b[21;3~", 0, 0x71},
    {"Alt+F11", "\x1b[23;3~", 0, 0x8B},
    {"Alt+F12", "\x1b[24;3~", 0, 0x8C},
    {"Alt+F1 old xterm", "\x1bO3P", 0, 0x68},
    {"Alt+F1 as Esc prefix", "\x1b\x1bOP", 0, 0x68},
    {"Alt+F12 as Esc prefix", "\x1b\x1b[24~", 0, 0x8C},
    {"Meta+F5 xterm", "\x1b[15;9~", 0, 0x6C},
    {"Shift+F1", "\x1b[1;2P", 0, 0x54},
    {"Ctrl+F12", "\x1b[24;5~", 0, 0x8A},
};

// A chChar of 0xE0 marks the grey keys. A modifier with no action of its own leaves the key as it
// was, so Ctrl+Left is still 0xE0, 0x4B. Ctrl+Up and Alt+Up are not in this table because they
// become separate keys, listed in SECOND_KEYS.
const KeyCase CURSOR_KEYS[] = {
    {"Up", "\x1b[A", 0xE0, 0x48},
    {"Down", "\x1b[B", 0xE0, 0x50},
    {"Right", "\x1b[C", 0xE0, 0x4D},
    {"Left", "\x1b[D", 0xE0, 0x4B},
    {"Up application", "\x1bOA", 0xE0, 0x48},
    {"Down application", "\x1bOB", 0xE0, 0x50},
    {"Home", "\x1b[H", 0xE0, 0x47},
    {"End", "\x1b[F", 0xE0, 0x4F},
    {"Home application", "\x1bOH", 0xE0, 0x47},
    {"End application", "\x1bOF", 0xE0, 0x4F},
    {"Home tmux", "\x1b[1~", 0xE0, 0x47},
    {"End tmux", "\x1b[4~", 0xE0, 0x4F},
    {"Home rxvt", "\x1b[7~", 0xE0, 0x47},
    {"End rxvt", "\x1b[8~", 0xE0, 0x4F},
    {"Insert", "\x1b[2~", 0xE0, 0x52},
    {"Delete", "\x1b[3~", 0xE0, 0x53},
    {"Page Up", "\x1b[5~", 0xE0, 0x49},
    {"Page Down", "\x1b[6~", 0xE0, 0x51},
    {"Shift+Up stays Up", "\x1b[1;2A", 0xE0, 0x48},
    {"Ctrl+Left stays Left", "\x1b[1;5D", 0xE0, 0x4B},
    {"Ctrl+Delete stays Delete", "\x1b[3;5~", 0xE0, 0x53},
    {"rxvt Shift+Up", "\x1b[a", 0xE0, 0x48},
};

// The second keys of the keypad's history keys and of tag all / untag all.
const KeyCase SECOND_KEYS[] = {
    {"Ctrl+Up", "\x1b[1;5A", 0, 0x48},
    {"Ctrl+Down", "\x1b[1;5B", 0, 0x50},
    {"Alt+Up", "\x1b[1;3A", 0, 0x48},
    {"Alt+Down", "\x1b[1;3B", 0, 0x50},
    {"Alt+Up as Esc prefix", "\x1b\x1b[A", 0, 0x48},
    {"rxvt Ctrl+Up", "\x1bOa", 0, 0x48},
    {"rxvt Ctrl+Down", "\x1bOb", 0, 0x50},
    {"Ctrl+P", "\x10", 0, 0x48},
    {"Ctrl+N", "\x0e", 0, 0x50},
    {"Alt+=", "\x1b=", 0, 0x4E},
    {"Alt+-", "\x1b-", 0, 0x4A},
};

// Both fields are filled here: the scan code tells the keypad's key from the same character typed
// on the main block. The last byte of each sequence is the character plus 0x40: 'k' is 0x6B, which
// gives 0x2B, '+', and 'M' is 0x4D, which gives 0x0D, Enter. With Alt the character is lost and
// only the scan code stays, as for Alt+= in SECOND_KEYS.
const KeyCase KEYPAD_KEYS[] = {
    {"keypad plus", "\x1bOk", '+', 0x4E},
    {"keypad minus", "\x1bOm", '-', 0x4A},
    {"keypad star", "\x1bOj", '*', 0x37},
    {"keypad slash", "\x1bOo", '/', 0xE0},
    {"keypad Enter", "\x1bOM", '\r', 0xE0},
    {"keypad point", "\x1bOn", '.', 0x53},
    {"keypad 0 acts as Insert", "\x1bOp", '0', 0x52},
    {"keypad 1", "\x1bOq", '1', 0x4F},
    {"keypad 2", "\x1bOr", '2', 0x50},
    {"keypad 4", "\x1bOt", '4', 0x4B},
    {"keypad 5", "\x1bOu", '5', 0x4C},
    {"keypad 8", "\x1bOx", '8', 0x48},
    {"keypad 9", "\x1bOy", '9', 0x49},
    {"Alt+keypad plus", "\x1b\x1bOk", 0, 0x4E},
};

// These bytes clash with the standard table: there \x1bOQ, \x1bOR and \x1bOS are F2, F3 and F4,
// here they are slash, star and minus. Only the flavour passed to the decoder can tell them apart,
// so the rows must not be moved into the other tables.
const KeyCase LINUX_CONSOLE_KEYPAD[] = {
    {"keypad plus", "\x1bOl", '+', 0x4E}, {"keypad minus", "\x1bOS", '-', 0x4A},
    {"keypad star", "\x1bOR", '*', 0x37}, {"keypad slash", "\x1bOQ", '/', 0xE0},
    {"keypad 7", "\x1bOw", '7', 0x47},    {"F1 stays F1", "\x1b[[A", 0, 0x3B},
};

// The number before the u is a key code, and the one after the semicolon is again the modifier
// bits plus one. The lock keys count among those bits: 129 is 1 + 128 for NumLock and 65 is 1 + 64
// for CapsLock, and neither may change the key found. Ctrl with a letter must give what the plain
// control byte gives, so 97;5 is 0x01 and 104;5 is Backspace.
const KeyCase KITTY_KEYS[] = {
    {"Esc", "\x1b[27u", 0x1B, 0x01},
    {"KP_0 as Insert", "\x1b[57399u", '0', 0x52},
    {"KP_ADD", "\x1b[57413u", '+', 0x4E},
    {"KP_SUBTRACT", "\x1b[57412u", '-', 0x4A},
    {"KP_ENTER", "\x1b[57414u", '\r', 0xE0},
    {"KP_UP is history back", "\x1b[57419u", 0, 0x48},
    {"KP_DOWN is history forward", "\x1b[57420u", 0, 0x50},
    {"KP_INSERT", "\x1b[57425u", 0, 0x52},
    {"KP_5 with NumLock", "\x1b[57404;129u", '5', 0x4C},
    {"Ctrl+P", "\x1b[112;5u", 0, 0x48},
    {"Ctrl+N", "\x1b[110;5u", 0, 0x50},
    {"Alt+=", "\x1b[61;3u", 0, 0x4E},
    {"Alt+-", "\x1b[45;3u", 0, 0x4A},
    {"Ctrl+H is Backspace", "\x1b[104;5u", '\b', 0x0E},
    {"Ctrl+A", "\x1b[97;5u", 0x01, 0},
    {"Enter", "\x1b[13u", '\r', 0x1C},
    {"Backspace", "\x1b[127u", '\b', 0x0E},
    {"Shift+Tab", "\x1b[9;2u", 0, 0x0F},
    {"a letter with CapsLock", "\x1b[97;65u", 'a', 0},
    {"Alt+F1", "\x1b[1;3P", 0, 0x68},
};

// Text has scan code 0 and its character in the PC's code page 437, not in UTF-8: the two bytes of
// e acute become the one byte 0x82, and the three of the box corner become 0xC9. Line feed and
// carriage return both give Enter, just as 0x7F and 0x08 both give Backspace.
const KeyCase PLAIN_KEYS[] = {
    {"Enter", "\r", '\r', 0x1C},
    {"line feed as Enter", "\n", '\r', 0x1C},
    {"Tab", "\t", '\t', 0x0F},
    {"Backspace DEL", "\x7f", '\b', 0x0E},
    {"Backspace BS", "\x08", '\b', 0x0E},
    {"letter", "a", 'a', 0},
    {"blank", " ", ' ', 0},
    {"Ctrl+A", "\x01", 0x01, 0},
    {"e acute", "\xc3\xa9", 0x82, 0},
    {"pound sign", "\xc2\xa3", 0x9C, 0},
    {"box drawing", "\xe2\x95\x94", 0xC9, 0},
    {"Shift+Tab", "\x1b[Z", 0, 0x0F},
};

TEST(TerminalKeys, FunctionKeysInTheirSeveralForms) {
    for (const KeyCase& c : FUNCTION_KEYS) expectOneKey(c);
}

TEST(TerminalKeys, GreyCursorKeys) {
    for (const KeyCase& c : CURSOR_KEYS) expectOneKey(c);
}

// The scan codes repeat those of other keys, and chChar keeps them apart: Up is 0xE0, 0x48 while
// Ctrl+Up is 0, 0x48. A decoder that gave 0xE0 here would turn history back into a plain cursor
// move.
TEST(TerminalKeys, SecondKeysForKeypadOnlyActions) {
    for (const KeyCase& c : SECOND_KEYS) expectOneKey(c);
}

TEST(TerminalKeys, ApplicationKeypadKeysGetKeypadScanCodes) {
    for (const KeyCase& c : KEYPAD_KEYS) expectOneKey(c);
}

TEST(TerminalKeys, LinuxConsoleKeypadCodes) {
    for (const KeyCase& c : LINUX_CONSOLE_KEYPAD) expectOneKey(c, TerminalFlavour::LinuxConsole);
    // The terminal's name picks the flavour, and a null name must be accepted and give Standard.
    EXPECT_EQ(flavourFor("linux", false), TerminalFlavour::LinuxConsole);
    EXPECT_EQ(flavourFor("xterm-256color", false), TerminalFlavour::Standard);
    EXPECT_EQ(flavourFor(nullptr, false), TerminalFlavour::Standard);
}

TEST(TerminalKeys, KittyProtocolKeys) {
    for (const KeyCase& c : KITTY_KEYS) expectOneKey(c);
}

TEST(TerminalKeys, PlainBytesAndText) {
    for (const KeyCase& c : PLAIN_KEYS) expectOneKey(c);
}

TEST(TerminalKeys, SkippedInputTakesItsWholeSequence) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each row must be consumed to its last byte, or the rest would arrive as typed text: \x1b[99~
    // cut after the Esc would type [99~, and \x1bx would type an x. The NUL row is built with a
    // count because a literal "\0" would make an empty string.
    const Case cases[] = {
        {"character CP437 cannot hold", "\xe2\x82\xac"},  // the euro sign
        {"invalid UTF-8 lead byte", "\xff"},
        {"kitty key release", "\x1b[97;1:3u"},
        {"device attributes answer", "\x1b[?62;22c"},
        {"unknown tilde code", "\x1b[99~"},
        {"Alt with a letter", "\x1bx"},
        {"keypad 5 of the cursor block", "\x1b[E"},
        {"NUL", std::string(1, '\0')},
        {"kitty Left Shift alone", "\x1b[57441u"},
    };
    for (const Case& c : cases) expectSkipped(c.what, c.bytes);
}

TEST(TerminalKeys, KittyFlagsAnswer) {
    // The answer has a kind of its own, so it reaches neither the key path nor the ignored input.
    // The number between the question mark and the u is handed on in kittyFlags, and the length
    // takes in all five bytes.
    InputToken t = decodeTerminalInput("\x1b[?1u", TerminalFlavour::Standard, false);
    ASSERT_EQ(t.kind, InputKind::KittyFlags);
    EXPECT_EQ(t.kittyFlags, 1u);
    EXPECT_EQ(t.length, 5u);
}

TEST(TerminalKeys, EveryPrefixOfASequenceWaitsForTheRest) {
    // One sequence for each shape the decoder has to wait for, among them a UTF-8 character, an
    // Esc prefix and a mouse report. The doubled Esc matters most: cut at 2 it is just two Esc
    // bytes, which must still wait because Alt+Up may follow.
    const std::string sequences[] = {"\x1b[24;3~",   "\x1bOk",     "\x1b[[A",     "\x1b[57413u",
                                     "\xe2\x95\x94", "\x1b\x1b[A", "\x1b[<0;5;3M"};
    for (const std::string& s : sequences) {
        // The cuts run from one byte to one short of the whole, so \x1bOk is tried at 1 and 2.
        for (size_t cut = 1; cut < s.size(); ++cut) {
            SCOPED_TRACE(testing::Message()
                         << "sequence of " << s.size() << " bytes cut at " << cut);
            InputToken first =
                decodeTerminalInput(s.substr(0, cut), TerminalFlavour::Standard, false);
            EXPECT_EQ(first.kind, InputKind::Incomplete);
            // The second piece arrives: the buffer now holds the whole sequence.
            InputToken whole = decodeTerminalInput(s, TerminalFlavour::Standard, false);
            // Only Incomplete is ruled out, not Key demanded, because the last sequence is a mouse
            // report.
            EXPECT_NE(whole.kind, InputKind::Incomplete);
            EXPECT_EQ(whole.length, s.size());
        }
    }
}

TEST(TerminalKeys, LoneEscIsTheEscKeyOnceNothingFollows) {
    // The same single byte is decoded twice, and only the last argument differs: while more may
    // come it waits, and at the end it is the Esc key.
    EXPECT_EQ(decodeTerminalInput("\x1b", TerminalFlavour::Standard, false).kind,
              InputKind::Incomplete);
    InputToken esc = decodeTerminalInput("\x1b", TerminalFlavour::Standard, true);
    ASSERT_EQ(esc.kind, InputKind::Key);
    EXPECT_EQ(esc.key.chChar, 0x1B);
    EXPECT_EQ(esc.key.chScan, 0x01);
    EXPECT_EQ(esc.length, 1u);

    // Two Esc presses are two keys, not Alt+Esc.
    std::vector<InputToken> two = decodeAll("\x1b\x1b");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].key.chChar, 0x1B);
    EXPECT_EQ(two[1].key.chChar, 0x1B);

    // Esc pressed right before a key whose Alt form means nothing here: both keys.
    struct Pair {
        std::string bytes;
        UCHAR chChar;
        UCHAR chScan;
    };
    // Ctrl+Up, Delete and keypad 0 have no Alt form here, so the first Esc stands as a key.
    // Compare \x1b\x1b[A, which is one key, Alt+Up.
    const Pair pairs[] = {
        {"\x1b\x1b[1;5A", 0, 0x48}, {"\x1b\x1b[3~", 0xE0, 0x53}, {"\x1b\x1bOp", '0', 0x52}};
    for (const Pair& p : pairs) {
        // Nothing is at its end here, so the first Esc has to be settled by the bytes behind it,
        // without a timeout.
        std::vector<InputToken> keys = decodeAll(p.bytes, TerminalFlavour::Standard, false);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].key.chChar, 0x1B);
        // Only the first Esc is taken; the second must stay in the buffer, as it opens the next
        // sequence.
        EXPECT_EQ(keys[0].length, 1u);
        EXPECT_EQ(keys[1].key.chChar, p.chChar);
        EXPECT_EQ(keys[1].key.chScan, p.chScan);
    }

    // A sequence that began but did not end in time is none of it a key: it
    // is skipped whole, and what comes of its rest is to be skipped too.
    struct Cut {
        std::string bytes;
        SequenceRest rest;
    };
    // The rest tells how the missing part will end: at a final byte, at a string's terminator, or
    // after a fixed number of bytes. The last row is the old mouse report, which has three bytes
    // after the M; two are there, so one is still to come.
    const Cut cuts[] = {{"\x1b[", SequenceRest::FinalByte},
                        {"\x1b[<0;11", SequenceRest::FinalByte},
                        {"\x1bO", SequenceRest::FinalByte},
                        {"\x1b]0;tit", SequenceRest::StringEnd},
                        {"\x1b[M !", SequenceRest::Bytes}};
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.bytes);
        InputToken waiting = decodeTerminalInput(c.bytes, TerminalFlavour::Standard, false);
        EXPECT_EQ(waiting.kind, InputKind::Incomplete);
        EXPECT_EQ(waiting.rest, c.rest);
        // The default atEnd now gives up the wait. The same bytes become one ignored token, which
        // must carry the same rest as the waiting one did.
        std::vector<InputToken> cut = decodeAll(c.bytes);
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut[0].kind, InputKind::Ignored);
        EXPECT_EQ(cut[0].length, c.bytes.size());
        EXPECT_EQ(cut[0].rest, c.rest);
    }
    // A lone Esc begins no sequence: it is not waited for long.
    EXPECT_EQ(decodeTerminalInput("\x1b", TerminalFlavour::Standard, false).rest,
              SequenceRest::None);
}

TEST(TerminalKeys, ABurstOfKeysDecodesInOrder) {
    std::vector<InputToken> tokens = decodeAll("ab\x1b[B\x1bOk\r\xc3\xa9\x1b[1;3P");
    const std::pair<UCHAR, UCHAR> expected[] = {{'a', 0},     {'b', 0},  {0xE0, 0x50}, {'+', 0x4E},
                                                {'\r', 0x1C}, {0x82, 0}, {0, 0x68}};
    // Checked with ASSERT because the loop below uses one index for both lists.
    ASSERT_EQ(tokens.size(), std::size(expected));
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, InputKind::Key) << i;
        EXPECT_EQ(tokens[i].key.chChar, expected[i].first) << i;
        EXPECT_EQ(tokens[i].key.chScan, expected[i].second) << i;
    }
}

TEST(TerminalKeys, BrokenSequencesNeverSwallowTheNextKey) {
    // A control sequence cut short by another Esc: the broken part is skipped
    // and the next key still arrives.
    std::vector<InputToken> tokens = decodeAll("\x1b[12\x1b[A");
    // Only the last token is checked, so the number of tokens made of the broken part is left
    // open.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().kind, InputKind::Key);
    EXPECT_EQ(tokens.back().key.chChar, 0xE0);
    EXPECT_EQ(tokens.back().key.chScan, 0x48);

    // Junk that never ends is dropped in bounded pieces.
    std::string junk = "\x1b[" + std::string(200, '1');
    // These are all digits with no final byte, and atEnd is false, yet the answer must not be
    // Incomplete: otherwise the buffer would grow and hold back every later key. Where the decoder
    // cuts is not fixed here, only that it takes something.
    InputToken t = decodeTerminalInput(junk, TerminalFlavour::Standard, false);
    EXPECT_EQ(t.kind, InputKind::Ignored);
    EXPECT_GT(t.length, 0u);
}

}  // namespace
