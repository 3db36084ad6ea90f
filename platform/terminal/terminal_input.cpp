/*
 * Turns raw terminal bytes into timed tokens and queues keys and mouse events for readers of
 * either device. Bytes go into one buffer, grouped into bursts by arrival; next first skips the
 * rest of a cut-short sequence, then decodes at used_ and advances it. It also sets the state that
 * deadline reports. The queue holds both devices' events in one deque, and counts of consecutive
 * empty reads decide whether a reader may reach past the other device's events.
 */
#include "platform/terminal/terminal_input.h"

#include <algorithm>
#include <iterator>

void TerminalInput::add(std::string_view bytes, ULONG arrival) {
    size_t room = CAPACITY - (bytes_.size() - used_);
    if (bytes.size() > room) bytes = bytes.substr(0, room);
    if (bytes.empty()) return;
    bytes_.append(bytes);
    // The gap is measured from the burst's latest byte, so pieces coming 30 ms apart stay one
    // burst however long the stream lasts.
    if (!bursts_.empty() && arrival - bursts_.back().last < ESCAPE_TIMEOUT_MS) {
        bursts_.back().end = bytes_.size();
        bursts_.back().last = arrival;
    } else {
        bursts_.push_back({bytes_.size(), arrival, arrival});
    }
}

void TerminalInput::skipSequenceRest() {
    while (skip_.rest != SequenceRest::None && !bursts_.empty()) {
        const Burst& burst = bursts_.front();
        if (used_ >= burst.end) {
            bursts_.pop_front();
            continue;
        }
        // Bytes that came long after the sequence are new input.
        if (burst.first > skip_.last && burst.first - skip_.last > LATE_REST_MS) {
            skip_ = Skip{};
            break;
        }
        bool ended = false;
        std::string_view rest(bytes_.data() + used_, burst.end - used_);
        used_ += sequenceRestLength(rest, skip_.rest, skip_.restLength, ended);
        // Each skipped piece restarts the LATE_REST_MS window, so a rest that arrives in several
        // pieces is still recognised.
        skip_.last = burst.last;
        if (ended) skip_ = Skip{};
    }
}

InputToken TerminalInput::decodeFirst(ULONG now) {
    size_t joined = 0;  // the last burst the token's bytes may reach into
    for (;;) {
        const Burst& last = bursts_[joined];
        size_t length = last.end - used_;
        bool cut = length > LONGEST_TOKEN;
        std::string_view view(bytes_.data() + used_, cut ? LONGEST_TOKEN : length);
        InputToken token = decodeTerminalInput(view, flavour_, false);
        if (token.kind != InputKind::Incomplete) return token;
        ULONG wait = token.rest == SequenceRest::None ? ESCAPE_TIMEOUT_MS : SEQUENCE_TIMEOUT_MS;
        bool more = joined + 1 < bursts_.size();
        // Separate bursts lie at least ESCAPE_TIMEOUT_MS apart, so a lone Esc never joins here. A
        // begun sequence can: Esc [ at 0 and A at 120 leave a gap of 120, under 250, and decode as
        // one key.
        if (!cut && more && bursts_[joined + 1].first - last.last < wait) {
            ++joined;
            continue;
        }
        // Nothing more can join the token once the wait has passed since its last byte.
        if (cut || more || now - last.last >= wait)
            return decodeTerminalInput(view, flavour_, true);
        waiting_ = true;
        waitUntil_ = last.last + wait;
        return token;
    }
}

ULONG TerminalInput::arrivalOf(size_t offset) const {
    for (const Burst& burst : bursts_)
        if (offset < burst.end) return burst.last;
    return bursts_.empty() ? 0 : bursts_.back().last;
}

InputToken TerminalInput::next(ULONG now) {
    waiting_ = false;
    skipSequenceRest();
    while (!bursts_.empty() && used_ >= bursts_.front().end) bursts_.pop_front();
    if (bursts_.empty()) {
        compact();
        return InputToken{};
    }
    InputToken token = decodeFirst(now);
    if (token.kind == InputKind::Incomplete || token.length == 0) return InputToken{};
    used_ += token.length;
    // The time is that of the burst holding the token's last byte, so a key joined from two bursts
    // carries the later time. Setting the lowest bit keeps the stored time from being zero.
    ULONG arrival = arrivalOf(used_ - 1);
    if (token.kind == InputKind::Key) token.key.time = arrival | 1;
    if (token.kind == InputKind::Mouse) token.mouse.time = arrival | 1;
    if (token.rest != SequenceRest::None) skip_ = Skip{token.rest, token.restLength, arrival};
    compact();
    return token;
}

bool TerminalInput::deadline(ULONG& when) const {
    if (empty() || !waiting_) return false;
    when = waitUntil_;
    return true;
}

// Decoded bytes are dropped from time to time, not on every token.
void TerminalInput::compact() {
    if (used_ == bytes_.size()) {
        bytes_.clear();
        bursts_.clear();
        used_ = 0;
        return;
    }
    if (used_ < 4096) return;
    bytes_.erase(0, used_);
    // Ends move down with the buffer. With used_ at 5000, an end of 5010 becomes 10, and 4990
    // becomes 0, a spent burst that next pops.
    for (Burst& b : bursts_) b.end = b.end > used_ ? b.end - used_ : 0;
    used_ = 0;
}

// Needs a key in the queue; makeRoomFor calls it when the queue is full without mouse events. A
// reverse iterator's base() lies one element further on, hence std::next.
void InputQueue::dropNewestKey() {
    auto newest = std::find_if(tokens_.rbegin(), tokens_.rend(),
                               [](const InputToken& t) { return t.kind == InputKind::Key; });
    tokens_.erase(std::next(newest).base());
    --keys_;
}

bool InputQueue::makeRoomFor(InputKind kind) {
    if (tokens_.size() < CAPACITY) return true;
    if (mouseEvents_ > 0) {
        tokens_.erase(std::find_if(tokens_.begin(), tokens_.end(), [](const InputToken& t) {
            return t.kind == InputKind::Mouse;
        }));
        --mouseEvents_;
        ++droppedMouseEvents_;
        return true;
    }
    // Only keys: typed text beyond the bound goes.
    ++droppedKeys_;
    if (!overflowBeeped_) beepOwed_ = true;
    // An arriving key is itself the newest and is refused; an arriving mouse event displaces the
    // newest queued key.
    if (kind == InputKind::Key) return false;
    dropNewestKey();
    return true;
}

bool InputQueue::push(const InputToken& token) {
    bool key = token.kind == InputKind::Key;
    if (!key && token.kind != InputKind::Mouse) return false;
    if (!makeRoomFor(token.kind)) return false;
    tokens_.push_back(token);
    ++(key ? keys_ : mouseEvents_);
    ++arrivals_;
    return true;
}

bool InputQueue::takeBeepForDroppedKeys() {
    if (!beepOwed_) return false;
    beepOwed_ = false;
    overflowBeeped_ = true;
    return true;
}

bool InputQueue::take(InputKind kind, bool reachPast, InputToken& token) {
    if (tokens_.empty()) return false;
    auto it = tokens_.begin();
    if (it->kind != kind) {
        if (!reachPast) return false;
        it = std::find_if(it, tokens_.end(), [&](const InputToken& t) { return t.kind == kind; });
        if (it == tokens_.end()) return false;
    }
    token = *it;
    tokens_.erase(it);
    --(kind == InputKind::Key ? keys_ : mouseEvents_);
    // Emptied: the next time the queue runs over is owed a beep of its own.
    if (tokens_.empty()) overflowBeeped_ = false;
    return true;
}

// With a key in front of a mouse event, the first takeMouse fails and the second gets the event,
// since emptyReads is then 1. Success resets the count, and so does a read of the other device, so
// alternating readers stay in strict order. A held-back read counts as empty too.
bool InputQueue::read(InputKind kind, bool heldBack, unsigned& emptyReads,
                      unsigned& otherEmptyReads, InputToken& token) {
    otherEmptyReads = 0;
    lastReadEmpty_ = heldBack || !take(kind, emptyReads > 0, token);
    if (lastReadEmpty_) {
        ++emptyReads;
        arrivalsAtEmptyRead_ = arrivals_;
        return false;
    }
    emptyReads = 0;
    return true;
}

bool InputQueue::takeKey(KBDKEYINFO& key, bool heldBack) {
    InputToken token;
    if (!read(InputKind::Key, heldBack, emptyKeyReads_, emptyMouseReads_, token)) return false;
    key = token.key;
    return true;
}

bool InputQueue::takeMouse(MOUEVENTINFO& event, bool heldBack) {
    InputToken token;
    if (!read(InputKind::Mouse, heldBack, emptyMouseReads_, emptyKeyReads_, token)) return false;
    event = token.mouse;
    return true;
}

// After this, a reader must come up empty once more before it may reach past the other device's
// events.
void InputQueue::endRunOfReads() {
    lastReadEmpty_ = false;
    emptyKeyReads_ = emptyMouseReads_ = 0;
}
