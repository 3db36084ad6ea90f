// What the terminal sent, kept with the time each piece arrived, and turned
// into keys and mouse events in arrival order.
//
// An escape sequence comes from the terminal in one go; a person typing Esc
// and then another key leaves a gap. So bytes that arrive within
// ESCAPE_TIMEOUT_MS of the ones before them form one burst, and a sequence is
// never looked for across the gap between two bursts: Esc, then F2 a moment
// later, is Esc and then F2, however late both are read. An unfinished
// sequence at the end of the last burst is taken as it is (its Esc as the Esc
// key) once nothing followed it for ESCAPE_TIMEOUT_MS.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/os2.h"
#include "platform/terminal/terminal_keys.h"

// How long the bytes of one escape sequence may straggle.
constexpr ULONG ESCAPE_TIMEOUT_MS = 40;

class TerminalInput {
public:
    // Bytes not decoded yet are bounded, so a flood of input cannot exhaust
    // memory; what comes beyond is dropped.
    static constexpr size_t CAPACITY = 65536;
    // No token is longer than this; a longer unfinished sequence is broken
    // and taken as it is, so no input can make the decoder work without bound.
    static constexpr size_t LONGEST_TOKEN = 256;

    explicit TerminalInput(TerminalFlavour flavour) : flavour_(flavour) {}

    // Bytes that arrived at the given time (milliseconds, never decreasing).
    void add(std::string_view bytes, ULONG arrival);
    // The next token at time now: a key (its time the arrival's), a mouse
    // event, the keyboard-protocol answer or skipped bytes; Incomplete when
    // nothing is ready yet.
    InputToken next(ULONG now);
    // When an unfinished sequence is to be taken as it is; false when nothing
    // waits for time.
    bool deadline(ULONG& when) const;
    bool empty() const { return used_ == bytes_.size(); }

private:
    struct Burst {
        size_t end;      // offset in bytes_ just past its last byte
        ULONG last;      // arrival of its last byte
    };
    void compact();

    TerminalFlavour flavour_;
    std::string bytes_;
    size_t used_ = 0;  // bytes of bytes_ already decoded
    std::deque<Burst> bursts_;
};
