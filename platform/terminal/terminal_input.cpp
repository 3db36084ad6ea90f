/*
 * Bytes enter through add, which groups them into bursts by arrival time, and next decodes one
 * token at a time from the front burst. Key and mouse tokens can then go through push into one
 * ordered deque that both devices read. Runs of empty reads decide whether a read may reach past
 * the other device's event.
 */
#include "platform/terminal/terminal_input.h"

#include <algorithm>

void TerminalInput::add(std::string_view bytes, ULONG arrival) {
    // Only undecoded bytes count against the limit, so bytes_ itself can be longer until compact
    // runs.
    size_t room = CAPACITY - (bytes_.size() - used_);
    if (bytes.size() > room) bytes = bytes.substr(0, room);
    if (bytes.empty()) return;
    bytes_.append(bytes);
    // With a last byte at 100, one at 139 joins the burst and one at 140 starts a new one. The
    // unsigned difference stays right when the clock wraps.
    if (!bursts_.empty() && arrival - bursts_.back().last < ESCAPE_TIMEOUT_MS) {
        bursts_.back().end = bytes_.size();
        bursts_.back().last = arrival;
    } else {
        bursts_.push_back({bytes_.size(), arrival});
    }
}

InputToken TerminalInput::next(ULONG now) {
    while (!bursts_.empty()) {
        const Burst& burst = bursts_.front();
        if (used_ >= burst.end) {
            bursts_.pop_front();
            continue;
        }
        size_t length = burst.end - used_;
        bool cut = length > LONGEST_TOKEN;
        std::string_view view(bytes_.data() + used_, cut ? LONGEST_TOKEN : length);
        // Nothing more can join this burst once another has begun or the
        // timeout has passed since its last byte.
        bool closed = cut || bursts_.size() > 1 || now - burst.last >= ESCAPE_TIMEOUT_MS;
        InputToken token = decodeTerminalInput(view, flavour_, false);
        if (token.kind == InputKind::Incomplete && closed)
            token = decodeTerminalInput(view, flavour_, true);
        // used_ has not moved, so the same bytes are decoded again on the next call.
        if (token.kind == InputKind::Incomplete || token.length == 0) return InputToken{};
        used_ += token.length;
        // The low bit keeps the time from being 0: 1000 becomes 1001. This comes before compact,
        // which may clear bursts_ and leave burst dangling.
        if (token.kind == InputKind::Key) token.key.time = burst.last | 1;
        if (token.kind == InputKind::Mouse) token.mouse.time = burst.last | 1;
        compact();
        return token;
    }
    return InputToken{};
}

bool TerminalInput::deadline(ULONG& when) const {
    if (empty() || bursts_.empty()) return false;
    // Only the last burst can wait for time; a later burst closes those before it.
    when = bursts_.back().last + ESCAPE_TIMEOUT_MS;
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
    // Ends are offsets into bytes_ and must shift with it: with used_ 5000, 5010 becomes 10. A
    // fully decoded burst gets 0, and next pops it.
    for (Burst& b : bursts_) b.end = b.end > used_ ? b.end - used_ : 0;
    used_ = 0;
}

bool InputQueue::push(const InputToken& token) {
    bool key = token.kind == InputKind::Key;
    if (!key && token.kind != InputKind::Mouse) return false;
    if (tokens_.size() >= CAPACITY) return false;
    tokens_.push_back(token);
    ++(key ? keys_ : mouseEvents_);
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
    return true;
}

bool InputQueue::read(InputKind kind, bool heldBack, unsigned& emptyReads,
                      unsigned& otherEmptyReads, InputToken& token) {
    // Reset even if this read finds nothing, so a caller alternating between devices never reaches
    // past.
    otherEmptyReads = 0;
    // The count is tested before it grows: with a mouse event in front of a key, the first takeKey
    // fails and the second gets the key. A held-back read counts as empty too.
    lastReadEmpty_ = heldBack || !take(kind, emptyReads > 0, token);
    if (lastReadEmpty_) {
        ++emptyReads;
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

void InputQueue::noteSleep() {
    lastReadEmpty_ = false;
    emptyKeyReads_ = emptyMouseReads_ = 0;
}
