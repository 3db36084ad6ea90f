// libFuzzer target: the terminal's bytes as they arrive, in pieces, each at
// its own time, turned into keys and mouse events; and the same bytes handed
// to the decoder whole.
//
// The input is a start time (4 bytes), then pieces: a gap in milliseconds
// before the piece arrives (1 byte), its length (1 byte), its bytes. The first
// byte also picks the flavour of terminal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_keys.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

struct Bytes {
    const uint8_t* data;
    size_t size;

    uint8_t take() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string_view takeText(size_t length) {
        if (length > size) length = size;
        std::string_view text(reinterpret_cast<const char*>(data), length);
        data += length;
        size -= length;
        return text;
    }
};

// Every token takes at least one byte and no more than there are; once no
// more bytes can come, nothing is left unfinished.
void decodeWhole(std::string_view bytes, TerminalFlavour flavour) {
    for (bool atEnd : {false, true}) {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            InputToken token = decodeTerminalInput(rest, flavour, atEnd);
            if (token.kind == InputKind::Incomplete) {
                check(!atEnd);
                break;
            }
            check(token.length >= 1 && token.length <= rest.size());
            rest.remove_prefix(token.length);
        }
    }
}

// Takes every token that is ready at this time; each takes bytes, so this
// ends. Whether one was taken.
bool takeReady(TerminalInput& input, ULONG now) {
    bool took = false;
    for (;;) {
        InputToken token = input.next(now);
        if (token.kind == InputKind::Incomplete) return took;
        check(token.length >= 1);
        took = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    TerminalFlavour flavour =
        size > 0 && (data[0] & 1) ? TerminalFlavour::LinuxConsole : TerminalFlavour::Standard;
    decodeWhole(std::string_view(reinterpret_cast<const char*>(data), size), flavour);

    // The clock may be anywhere, near its wrap too.
    ULONG now = 0;
    for (int i = 0; i < 4; ++i) now = now << 8 | in.take();
    TerminalInput input(flavour);
    while (in.size > 0) {
        now += in.take();
        size_t length = in.take();
        input.add(in.takeText(length), now);
        takeReady(input, now);
    }
    // A deadline that has passed lets something through, and once none is
    // left, everything has been taken.
    ULONG when = 0;
    while (input.deadline(when)) {
        if (static_cast<int32_t>(when - now) > 0) now = when;
        if (!takeReady(input, now)) break;
    }
    check(input.empty());
    return 0;
}
