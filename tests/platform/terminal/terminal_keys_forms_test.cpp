// Key forms that depend on what the terminal was asked for: the kitty
// protocol reporting every key as a code, and F1 to F4 whichever way TERM
// points.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_keys.h"
#include "tests/platform/terminal/terminal_keys_support.h"

namespace {

// What kitty, foot and the others send once every key is reported as a code,
// with alternate keys and the key's text: "\e[code:shifted;mods;text u".
const KeyCase EVERY_KEY_AS_A_CODE[] = {
    {"a letter", "\x1b[97u", 'a', 0},
    {"a letter with its text", "\x1b[97;;97u", 'a', 0},
    {"Shift+letter by its text", "\x1b[97:65;2;65u", 'A', 0},
    {"Shift+letter without text", "\x1b[97;2u", 'A', 0},
    {"CapsLock letter by its text", "\x1b[97;65;65u", 'A', 0},
    {"Shift+1 by its shifted key", "\x1b[49:33;2u", '!', 0},
    {"Shift+1 by its text", "\x1b[49:33;2;33u", '!', 0},
    {"a digit", "\x1b[49;;49u", '1', 0},
    {"blank", "\x1b[32;;32u", ' ', 0},
    {"a layout's own letter", "\x1b[233;;233u", 0x82, 0},  // e acute
    {"AltGr character by its text", "\x1b[113;1;64u", '@', 0},
    {"keypad plus", "\x1b[57413;;43u", '+', SCAN_KEYPAD_PLUS},
    {"keypad minus", "\x1b[57412;129;45u", '-', SCAN_KEYPAD_MINUS},
    {"keypad star", "\x1b[57411;;42u", '*', SCAN_KEYPAD_STAR},
    {"keypad 7 with NumLock", "\x1b[57406;129;55u", '7', 0x47},
    {"keypad Home without NumLock", "\x1b[57423u", 0, SCAN_HOME},
    {"Alt+keypad plus", "\x1b[57413;3u", 0, SCAN_KEYPAD_PLUS},
    {"Alt+=", "\x1b[61;3u", 0, SCAN_KEYPAD_PLUS},
    {"Alt+Shift+0 giving = on the layout", "\x1b[48:61;4u", 0, SCAN_KEYPAD_PLUS},
    {"Enter", "\x1b[13u", '\r', SCAN_ENTER},
    {"Tab", "\x1b[9u", '\t', SCAN_TAB},
    {"Backspace", "\x1b[127u", '\b', SCAN_BACKSPACE},
    {"Esc", "\x1b[27u", 0x1B, SCAN_ESC},
    {"Ctrl+P", "\x1b[112;5u", 0, SCAN_UP},
    {"F1", "\x1b[P", 0, SCAN_F1},
    {"F1 with NumLock", "\x1b[1;129P", 0, SCAN_F1},
    {"F3", "\x1b[13~", 0, SCAN_F3},
    {"Alt+F4", "\x1b[1;3S", 0, SCAN_ALT_F4},
    {"Up", "\x1b[A", 0xE0, SCAN_UP},
    {"Home", "\x1b[H", 0xE0, SCAN_HOME},
    {"Delete", "\x1b[3~", 0xE0, SCAN_DELETE},
};

// The key's text decides first: code 97 with modifiers 65, which is 1 + 64 for CapsLock, gives 'A'
// when the text 65 comes along. Modifiers 129 are 1 + 128 for NumLock and must not turn a key into
// its Alt or Ctrl form. Each case is decoded with atEnd false, so the final byte alone has to
// complete the key.
TEST(TerminalKeyForms, EveryKeyAsACode) {
    for (const KeyCase& c : EVERY_KEY_AS_A_CODE) expectOneKey(c, TerminalFlavour::Standard);
}

// These codes are well formed but have no PC key here. They must be taken whole, or their digits
// would turn up as typed characters.
TEST(TerminalKeyForms, KeysAloneAndModifiersAreSkipped) {
    const std::string skipped[] = {
        "\x1b[57441;2u",  // Left Shift pressed alone
        "\x1b[57358u",    // CapsLock
        "\x1b[57360;129u",  // NumLock
        "\x1b[57376u",    // F13
    };
    // The label leaves out the Esc byte so that a failure message prints cleanly. The temporary
    // string behind c_str() lives until the call has returned.
    for (const std::string& bytes : skipped) expectSkipped(bytes.substr(1).c_str(), bytes);
}

// F1 to F4 in every form, in both flavours: inside tmux the keys are tmux's
// xterm forms even where TERM says linux.
const KeyCase F1_TO_F4[] = {
    {"F1 xterm", "\x1bOP", 0, SCAN_F1},       {"F2 xterm", "\x1bOQ", 0, SCAN_F2},
    {"F3 xterm", "\x1bOR", 0, SCAN_F3},       {"F4 xterm", "\x1bOS", 0, SCAN_F4},
    {"F1 console", "\x1b[[A", 0, SCAN_F1},    {"F2 console", "\x1b[[B", 0, SCAN_F2},
    {"F3 console", "\x1b[[C", 0, SCAN_F3},    {"F4 console", "\x1b[[D", 0, SCAN_F4},
    {"F1 vt220", "\x1b[11~", 0, SCAN_F1},     {"F4 vt220", "\x1b[14~", 0, SCAN_F4},
    {"Alt+F2 xterm", "\x1b[1;3Q", 0, SCAN_ALT_F2},
};

TEST(TerminalKeyForms, FunctionKeysOneToFourInEveryFormWhereTermSaysLinuxInsideTmux) {
    // The second argument says that a multiplexer is in between, and it outweighs the name in
    // TERM. Taken as the console, "\x1bOQ" and "\x1bOS" would be keypad slash and minus instead of
    // F2 and F4.
    TerminalFlavour insideTmux = flavourFor("linux", true);
    EXPECT_EQ(insideTmux, TerminalFlavour::Standard);
    for (const KeyCase& c : F1_TO_F4) expectOneKey(c, insideTmux);
    // The same table must hold outside a multiplexer, so the accepted forms do not depend on how
    // Standard was arrived at.
    for (const KeyCase& c : F1_TO_F4) expectOneKey(c, flavourFor("xterm", false));
}

TEST(TerminalKeyForms, OnTheConsoleItselfItsKeypadKeepsItsCodes) {
    TerminalFlavour console = flavourFor("linux", false);
    // An assertion that stops the test, as the cases below mean other keys in the Standard
    // flavour.
    ASSERT_EQ(console, TerminalFlavour::LinuxConsole);
    // Here "\x1bOS" is the keypad's minus, while the table above has it as F4. The function keys
    // stay reachable because the console sends them with a doubled bracket, as in "\x1b[[D".
    const KeyCase cases[] = {
        {"F1 console", "\x1b[[A", 0, SCAN_F1},
        {"F4 console", "\x1b[[D", 0, SCAN_F4},
        {"keypad minus", "\x1bOS", '-', SCAN_KEYPAD_MINUS},
        {"keypad slash", "\x1bOQ", '/', SCAN_ENHANCED},
    };
    for (const KeyCase& c : cases) expectOneKey(c, console);
    struct Flavour {
        const char* term;
        bool multiplexer;
        TerminalFlavour flavour;
    };
    // Only a name of the linux family without a multiplexer selects the console. The case
    // "linux-16color" shows that a suffix is accepted, and the null pointer stands for a TERM that
    // is not set.
    const Flavour flavours[] = {
        {"linux", false, TerminalFlavour::LinuxConsole},
        {"linux-16color", false, TerminalFlavour::LinuxConsole},
        {"linux", true, TerminalFlavour::Standard},
        {"screen", true, TerminalFlavour::Standard},
        {"xterm", false, TerminalFlavour::Standard},
        {nullptr, false, TerminalFlavour::Standard},
    };
    for (const Flavour& f : flavours) {
        // A null name is replaced so that the message still tells which case failed.
        SCOPED_TRACE(f.term ? f.term : "(unset)");
        EXPECT_EQ(flavourFor(f.term, f.multiplexer), f.flavour);
    }
}

TEST(TerminalKeyForms, AltKeysFromMetaSendsEscape) {
    // Alt arrives as an Esc in front of the key's own bytes. The last case has two Esc bytes: the
    // first is Alt, the second opens F1's sequence. Both count as one key because Alt+F1 has a
    // meaning here.
    const KeyCase cases[] = {
        {"Alt+=", "\x1b=", 0, SCAN_KEYPAD_PLUS},
        {"Alt+-", "\x1b-", 0, SCAN_KEYPAD_MINUS},
        {"Alt+F1 as Esc prefix", "\x1b\x1bOP", 0, SCAN_ALT_F1},
    };
    // With atEnd false, "\x1b=" must be settled by its second byte and not wait for a timeout.
    for (const KeyCase& c : cases) expectOneKey(c, TerminalFlavour::Standard);
}

}  // namespace
