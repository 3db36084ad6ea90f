// What terminals send, turned into the keys a PC keyboard gives.
//
// A pure, table-driven decoder: it looks at the bytes that have arrived and
// names the first thing they hold (a key, a mouse report, the answer to the
// keyboard-protocol query, or something to skip) and how many bytes it took.
// It knows the forms of xterm, VTE-based terminals, rxvt, tmux, the Linux
// console and the kitty keyboard protocol.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/os2.h"

// The Linux console gives a few keypad codes their own meaning.
enum class TerminalFlavour { Standard, LinuxConsole };

enum class InputKind {
    Incomplete,  // the bytes may still grow into a longer sequence: wait for more
    Key,         // key holds the key
    Mouse,       // mouse holds the event
    KittyFlags,  // the terminal answered the keyboard-protocol query
    Ignored,     // the bytes mean nothing here and are skipped
};

struct InputToken {
    InputKind kind = InputKind::Incomplete;
    size_t length = 0;  // bytes taken; 0 only for Incomplete
    KBDKEYINFO key{};
    MOUEVENTINFO mouse{};
    unsigned kittyFlags = 0;
};

// Decodes the first token of bytes (which must not be empty). atEnd says that
// no more bytes came within the escape timeout: an unfinished sequence is then
// no sequence, and its Esc is the Esc key.
InputToken decodeTerminalInput(std::string_view bytes, TerminalFlavour flavour, bool atEnd);

// The flavour of the terminal named term (TERM). Inside tmux or screen the
// keys come in the multiplexer's own (xterm) forms whatever TERM says, so
// only a console reached without one is the Linux console. Both flavours
// take F1 to F4 in the xterm ("\eOP") and the console ("\e[[A") forms; they
// differ in "\eOQ" to "\eOS", which the console sends for its keypad.
TerminalFlavour flavourFor(const char* term, bool insideMultiplexer);
// The same, with the multiplexer told by the environment (TMUX, STY).
TerminalFlavour flavourForTerminal(const char* term);
