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

// What is still to come of a control sequence that has begun (ESC [, ESC O,
// ESC ], a mouse report): how its rest can be told, and skipped, without
// decoding it.
enum class SequenceRest {
    None,       // no sequence has begun (a lone Esc, part of a character), or nothing is left
    FinalByte,  // parameter bytes (0x20 to 0x3F) and then one final byte (0x40 to 0x7E)
    StringEnd,  // text up to a BEL (which belongs to it) or the next ESC
    Bytes,      // restLength more bytes of any value (the legacy mouse report)
};

struct InputToken {
    InputKind kind = InputKind::Incomplete;
    size_t length = 0;  // bytes taken; 0 only for Incomplete
    KBDKEYINFO key{};
    MOUEVENTINFO mouse{};
    unsigned kittyFlags = 0;
    // Incomplete: the bytes begin a control sequence, and this is how the
    // rest of it looks. Ignored: the bytes were a control sequence cut short
    // (too long to be a key, or its rest did not come in time), and what of
    // it is still to come looks like this and is to be skipped too.
    SequenceRest rest = SequenceRest::None;
    size_t restLength = 0;  // for SequenceRest::Bytes
};

// A control sequence longer than this is junk, not a key: its bytes are
// skipped (Ignored, with the rest to skip) as soon as they are this many.
constexpr size_t LONGEST_SEQUENCE = 64;

// Decodes the first token of bytes (which must not be empty). atEnd says that
// no more bytes came in time: a lone Esc is then the Esc key, and a control
// sequence that has begun is skipped whole (Ignored, with its rest), so that
// none of it is typed.
InputToken decodeTerminalInput(std::string_view bytes, TerminalFlavour flavour, bool atEnd);

// How many of the first bytes belong to the rest of a control sequence that
// was cut short, whose rest looks like rest (restLength more bytes for
// SequenceRest::Bytes, counted down here); ended says that the rest ends
// within them. Only bytes that can belong to such a rest are taken: an Esc,
// or a control byte after parameters, is never part of it.
size_t sequenceRestLength(std::string_view bytes, SequenceRest rest, size_t& restLength,
                          bool& ended);

// The flavour of the terminal named term (TERM). Inside tmux or screen the
// keys come in the multiplexer's own (xterm) forms whatever TERM says, so
// only a console reached without one is the Linux console. Both flavours
// take F1 to F4 in the xterm ("\eOP") and the console ("\e[[A") forms; they
// differ in "\eOQ" to "\eOS", which the console sends for its keypad.
TerminalFlavour flavourFor(const char* term, bool insideMultiplexer);
// The same, with the multiplexer told by the environment (TMUX, STY).
TerminalFlavour flavourForTerminal(const char* term);
