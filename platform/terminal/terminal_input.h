// What the terminal sent, kept with the time each piece arrived, and turned
// into keys and mouse events in arrival order.
//
// An escape sequence comes from the terminal in one go; a person typing Esc
// and then another key leaves a gap. So bytes that arrive within
// ESCAPE_TIMEOUT_MS of the ones before them form one burst, and a lone Esc is
// never joined to what comes after such a gap: Esc, then F2 a moment later,
// is Esc and then F2, however late both are read. A lone Esc at the end of
// the last burst is the Esc key once nothing followed it for ESCAPE_TIMEOUT_MS.
//
// Once a control sequence has begun (ESC [, ESC O, ESC ], a mouse report),
// its rest is waited for up to SEQUENCE_TIMEOUT_MS after its last byte, so
// that a sequence split by a slow link is still one key. A sequence whose
// rest does not come in time, or that grows longer than any key, is skipped
// whole: none of its bytes is typed, and what comes of its rest within
// LATE_REST_MS is skipped too, up to its final byte (or the next Esc).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/os2.h"
#include "platform/terminal/terminal_keys.h"

// How long the bytes of one key may straggle before a lone Esc is the Esc key.
constexpr ULONG ESCAPE_TIMEOUT_MS = 40;
// How long the rest of a control sequence that has begun is waited for.
constexpr ULONG SEQUENCE_TIMEOUT_MS = 250;
// How late the rest of a sequence skipped unfinished is still known as its rest.
constexpr ULONG LATE_REST_MS = 1000;

class TerminalInput {
public:
    // Bytes not decoded yet are bounded, so a flood of input cannot exhaust
    // memory; what comes beyond is dropped.
    static constexpr size_t CAPACITY = 65536;
    // No token is longer than this (the decoder cuts a control sequence at
    // LONGEST_SEQUENCE already); a longer unfinished one is taken as it is at
    // once, so no input can make the decoder work without bound.
    static constexpr size_t LONGEST_TOKEN = 256;

    explicit TerminalInput(TerminalFlavour flavour) : flavour_(flavour) {}

    // Bytes that arrived at the given time (milliseconds, never decreasing).
    void add(std::string_view bytes, ULONG arrival);
    // The next token at time now: a key (its time the arrival's), a mouse
    // event, the keyboard-protocol answer or skipped bytes; Incomplete when
    // nothing is ready yet.
    InputToken next(ULONG now);
    // After next: when an unfinished sequence is to be taken as it is; false
    // when nothing waits for time.
    bool deadline(ULONG& when) const;
    bool empty() const { return used_ == bytes_.size(); }

private:
    struct Burst {
        size_t end;   // offset in bytes_ just past its last byte
        ULONG first;  // arrival of its first byte
        ULONG last;   // arrival of its last byte
    };
    // The rest of a sequence that was cut short, still to be skipped.
    struct Skip {
        SequenceRest rest = SequenceRest::None;
        size_t restLength = 0;
        ULONG last = 0;  // arrival of the sequence's last byte so far
    };
    // Skips what belongs to the rest of a sequence cut short.
    void skipSequenceRest();
    // The first token, joining the bursts that its bytes straggle over.
    InputToken decodeFirst(ULONG now);
    ULONG arrivalOf(size_t offset) const;
    void compact();

    TerminalFlavour flavour_;
    std::string bytes_;
    size_t used_ = 0;  // bytes of bytes_ already decoded
    std::deque<Burst> bursts_;
    Skip skip_;
    bool waiting_ = false;  // the first token waits for more bytes until waitUntil_
    ULONG waitUntil_ = 0;
};

// The decoded keys and mouse events, in arrival order, as the program takes
// them. A reader of both devices (the main loop, the boxes) gets them
// strictly in order: a key is not read while an older mouse event waits, nor
// a mouse event while an older key waits. A reader that keeps asking one
// device while the other's event is in front (the held-button scroll asks
// only the mouse; a line of input asks only the keyboard) gets the first of
// its own from behind it; the other device's events keep their places.
//
// The queue is bounded. When it is full, what goes is what no reader can be
// waiting for: a key or a mouse event that comes takes the place of the
// oldest mouse event, since a reader that waits for the pointer wants where
// it is now, not where it was; with no mouse event in the queue, typed text
// beyond the bound goes (the newest key, or the key that came), and the
// keyboard is owed a beep. So a reader of one device never waits for ever
// behind a flood of the other's.
class InputQueue {
public:
    static constexpr size_t CAPACITY = 65536;

    // False when the token is neither a key nor a mouse event, or is a key
    // that finds the queue full of keys (both dropped).
    bool push(const InputToken& token);
    // Whether keys were dropped and no beep was given for them: one beep for
    // each time the queue runs over, until it has been emptied again.
    bool takeBeepForDroppedKeys();
    size_t droppedKeys() const { return droppedKeys_; }
    size_t droppedMouseEvents() const { return droppedMouseEvents_; }
    // One read of a device: its next event, if one may be taken now.
    // heldBack: nothing may be taken now (the read finds nothing).
    bool takeKey(KBDKEYINFO& key, bool heldBack = false);
    bool takeMouse(MOUEVENTINFO& event, bool heldBack = false);
    // Called at a sleep: the reads before it and after it are not one run of reads.
    void endRunOfReads();

    size_t keys() const { return keys_; }
    size_t mouseEvents() const { return mouseEvents_; }
    bool empty() const { return tokens_.empty(); }
    // The last read found nothing (and no sleep came since).
    bool lastReadEmpty() const { return lastReadEmpty_; }
    // Something came in after the last read that found nothing: input that
    // read could not have taken, as it was not there yet.
    bool arrivedSinceEmptyRead() const { return arrivals_ != arrivalsAtEmptyRead_; }
    // Mouse reads in a row that found nothing, with no key read or sleep between.
    unsigned emptyMouseReads() const { return emptyMouseReads_; }

private:
    bool take(InputKind kind, bool reachPast, InputToken& token);
    // The read of one device; emptyReads and otherEmptyReads count in a row.
    bool read(InputKind kind, bool heldBack, unsigned& emptyReads, unsigned& otherEmptyReads,
              InputToken& token);

    // Makes room for one token when the queue is full; false when the token
    // itself is to go instead.
    bool makeRoomFor(InputKind kind);
    void dropNewestKey();

    std::deque<InputToken> tokens_;
    size_t keys_ = 0, mouseEvents_ = 0;
    size_t droppedKeys_ = 0, droppedMouseEvents_ = 0;
    bool beepOwed_ = false;  // keys were dropped and no beep has been given for them
    bool overflowBeeped_ = false;  // the beep for this time it ran over was given
    bool lastReadEmpty_ = false;
    unsigned long arrivals_ = 0, arrivalsAtEmptyRead_ = 0;  // tokens taken in, ever; as at the last empty read
    unsigned emptyKeyReads_ = 0, emptyMouseReads_ = 0;
};
