// The key decoder on hostile input: long runs, junk and cut-off sequences are
// decoded in bounded steps, and nothing in them can crash it.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_keys.h"

namespace {

// The longest tail the decoder may keep waiting on: anything longer is junk
// and must have been dropped already.
constexpr size_t LONGEST_WAIT = 64;

struct Decoded {
    size_t tokens = 0;
    size_t escKeys = 0;
    size_t waitingTail = 0;  // bytes left as an unfinished sequence
};

// Decodes everything, as the backend does, checking that each step takes bytes.
Decoded decodeEverything(const std::string& bytes, bool atEnd) {
    Decoded d;
    size_t at = 0;
    while (at < bytes.size()) {
        std::string_view rest = std::string_view(bytes).substr(at);
        InputToken t = decodeTerminalInput(rest, TerminalFlavour::Standard, atEnd);
        if (t.kind == InputKind::Incomplete) {
            d.waitingTail = bytes.size() - at;
            break;
        }
        if (t.length == 0) {
            ADD_FAILURE() << "no progress at byte " << at;
            break;
        }
        at += t.length;
        ++d.tokens;
        if (t.kind == InputKind::Key && t.key.chChar == 0x1B && t.key.chScan == SCAN_ESC)
            ++d.escKeys;
    }
    return d;
}

TEST(TerminalInputBounds, AHundredThousandEscBytesAreEscKeys) {
    const std::string run(100000, '\x1b');
    // Still arriving: all but the last two are keys; those may begin Alt and
    // a sequence.
    Decoded arriving = decodeEverything(run, false);
    EXPECT_EQ(arriving.escKeys, run.size() - 2);
    EXPECT_EQ(arriving.waitingTail, 2u);
    // Nothing more came: every one is the Esc key.
    Decoded done = decodeEverything(run, true);
    EXPECT_EQ(done.escKeys, run.size());
    EXPECT_EQ(done.waitingTail, 0u);
}

TEST(TerminalInputBounds, EscRunsBeforeASequenceKeepTheSequence) {
    // Esc keys, then Alt+Up given as an Esc prefix: the last two Esc bytes
    // belong to the key, the rest are Esc keys.
    std::string bytes = std::string(5000, '\x1b') + "\x1b[A";
    Decoded d = decodeEverything(bytes, false);
    EXPECT_EQ(d.escKeys, 4999u);
    EXPECT_EQ(d.tokens, 5000u);
    EXPECT_EQ(d.waitingTail, 0u);
}

TEST(TerminalInputBounds, JunkIsDroppedInBoundedPieces) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"parameters that never end", "\x1b[" + std::string(100000, '1')},
        {"separators that never end", "\x1b[" + std::string(100000, ';')},
        {"sub-parameters that never end", "\x1b[1" + std::string(100000, ':')},
        {"intermediates that never end", "\x1b[" + std::string(100000, ' ')},
        {"a mouse report that never ends", "\x1b[<" + std::string(100000, '9')},
        {"single shift with digits", "\x1bO" + std::string(100000, '3')},
        {"console prefix repeated", [] {
             std::string s;
             for (int i = 0; i < 20000; ++i) s += "\x1b[[";
             return s;
         }()},
        {"Esc and a bracket repeated", [] {
             std::string s;
             for (int i = 0; i < 30000; ++i) s += "\x1b[";
             return s;
         }()},
        {"UTF-8 continuation bytes", std::string(100000, '\x80')},
        {"UTF-8 lead bytes", std::string(100000, '\xf0')},
        {"every byte value over and over", [] {
             std::string s;
             for (int i = 0; i < 400; ++i)
                 for (int b = 0; b < 256; ++b) s += char(b);
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool atEnd : {false, true}) {
            Decoded d = decodeEverything(c.bytes, atEnd);
            EXPECT_LE(d.waitingTail, LONGEST_WAIT);
            if (atEnd) {
                EXPECT_EQ(d.waitingTail, 0u);
            }
        }
    }
}

TEST(TerminalInputBounds, PseudoRandomInputAlwaysMakesProgress) {
    // A fixed generator, so that a failure can be repeated; the byte mix leans
    // on the bytes that start and shape sequences.
    const char shaping[] = "\x1b[O;:<?~uMm0123456789";
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 50; ++round) {
        std::string bytes;
        for (int i = 0; i < 4000; ++i) {
            unsigned r = next();
            bytes += r % 4 == 0 ? char(r >> 3) : shaping[(r >> 3) % (sizeof shaping - 1)];
        }
        SCOPED_TRACE(round);
        Decoded d = decodeEverything(bytes, true);
        EXPECT_EQ(d.waitingTail, 0u);
        EXPECT_LE(decodeEverything(bytes, false).waitingTail, LONGEST_WAIT);
    }
}

}  // namespace
