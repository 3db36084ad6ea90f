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

// The decoded keys and mouse events, in arrival order, as the program takes
// them. A reader of both devices (the main loop, the boxes) gets them
// strictly in order: a key is not read while an older mouse event waits, nor
// a mouse event while an older key waits. A reader that keeps asking one
// device while the other's event is in front (the held-button scroll asks
// only the mouse; a line of input asks only the keyboard) gets the first of
// its own from behind it; the other device's events keep their places.
class InputQueue {
public:
    static constexpr size_t CAPACITY = 65536;

    // False (and the token dropped) when the queue is full or the token is
    // neither a key nor a mouse event.
    bool push(const InputToken& token);
    // One read of a device: its next event, if one may be taken now.
    // heldBack: nothing may be taken now (the read finds nothing).
    bool takeKey(KBDKEYINFO& key, bool heldBack = false);
    bool takeMouse(MOUEVENTINFO& event, bool heldBack = false);
    // A sleep: the reads before it and after it are not one run of reads.
    void noteSleep();

    size_t keys() const { return keys_; }
    size_t mouseEvents() const { return mouseEvents_; }
    bool empty() const { return tokens_.empty(); }
    // The last read found nothing (and no sleep came since).
    bool lastReadEmpty() const { return lastReadEmpty_; }
    // Mouse reads in a row that found nothing, with no key read or sleep between.
    unsigned emptyMouseReads() const { return emptyMouseReads_; }

private:
    bool take(InputKind kind, bool reachPast, InputToken& token);
    // The read of one device; emptyReads and otherEmptyReads count in a row.
    bool read(InputKind kind, bool heldBack, unsigned& emptyReads, unsigned& otherEmptyReads,
              InputToken& token);

    std::deque<InputToken> tokens_;
    size_t keys_ = 0, mouseEvents_ = 0;
    bool lastReadEmpty_ = false;
    unsigned emptyKeyReads_ = 0, emptyMouseReads_ = 0;
};
