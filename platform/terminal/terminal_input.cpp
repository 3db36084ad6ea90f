#include "platform/terminal/terminal_input.h"

void TerminalInput::add(std::string_view bytes, ULONG arrival) {
    size_t room = CAPACITY - (bytes_.size() - used_);
    if (bytes.size() > room) bytes = bytes.substr(0, room);
    if (bytes.empty()) return;
    bytes_.append(bytes);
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
        if (token.kind == InputKind::Incomplete || token.length == 0) return InputToken{};
        used_ += token.length;
        if (token.kind == InputKind::Key) token.key.time = burst.last | 1;
        if (token.kind == InputKind::Mouse) token.mouse.time = burst.last | 1;
        compact();
        return token;
    }
    return InputToken{};
}

bool TerminalInput::deadline(ULONG& when) const {
    if (empty() || bursts_.empty()) return false;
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
    for (Burst& b : bursts_) b.end = b.end > used_ ? b.end - used_ : 0;
    used_ = 0;
}
