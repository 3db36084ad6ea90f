// Bytes from the terminal with scripted arrival times: what keys and mouse
// events they become, in which order, and when.
#include "platform/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One burst of input and the clock value handed to add() with it. Each case lists its bursts in
// rising time order, and the gap between two of them is what the decoder has to judge.
struct Arrival {
    std::string bytes;
    ULONG time;
};

// A token as text, so that whole sequences compare at once: "key 1B/01",
// "mouse 4 2,4", "kitty", "skip".
std::string describe(const InputToken& token) {
    // Wide enough for the longest text: three ten-digit numbers with the word, the blanks and the
    // comma make 38 characters, plus the terminator.
    char text[48];
    switch (token.kind) {
        case InputKind::Key:
            // Character first, then scan code, both as two upper-case hex digits: the letter a
            // comes out as "key 61/00".
            std::snprintf(text, sizeof text, "key %02X/%02X", token.key.chChar, token.key.chScan);
            return text;
        case InputKind::Mouse:
            // Row is written before column, while the terminal reports the column first and counts
            // from 1. The report "\x1b[<0;5;3M" therefore reads "mouse 4 2,4" here: row 3 - 1,
            // column 5 - 1.
            std::snprintf(text, sizeof text, "mouse %u %u,%u", unsigned(token.mouse.fs),
                          unsigned(token.mouse.row), unsigned(token.mouse.col));
            return text;
        case InputKind::KittyFlags: return "kitty";
        case InputKind::Ignored: return "skip";
        case InputKind::Incomplete: return "none";
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can point
    // out a new kind that was left out.
    return "?";
}

// Everything that is ready at time now.
std::vector<std::string> drain(TerminalInput& input, ULONG now) {
    std::vector<std::string> out;
    // Incomplete stands both for an empty buffer and for a sequence still waiting, so either ends
    // the loop. The same now goes to every call, so all tokens are judged at one moment.
    for (InputToken t = input.next(now); t.kind != InputKind::Incomplete; t = input.next(now))
        out.push_back(describe(t));
    return out;
}

// The same, read as the backend reads: after each arrival, and at readAt.
std::vector<std::string> decodeAsRead(const std::vector<Arrival>& arrivals, ULONG readAt) {
    TerminalInput input(TerminalFlavour::Standard);
    std::vector<std::string> out;
    for (const Arrival& a : arrivals) {
        input.add(a.bytes, a.time);
        for (const std::string& t : drain(input, a.time)) out.push_back(t);
    }
    for (const std::string& t : drain(input, readAt)) out.push_back(t);
    return out;
}

// Adds every burst before the first read, as when a program was busy while the user typed. The
// only trace of the pauses is then the time given to add().
std::vector<std::string> decodeAll(const std::vector<Arrival>& arrivals, ULONG readAt) {
    TerminalInput input(TerminalFlavour::Standard);
    for (const Arrival& a : arrivals) input.add(a.bytes, a.time);
    return drain(input, readAt);
}

// The pieces, one every gap milliseconds from first on.
std::vector<Arrival> spacedBy(ULONG gap, std::vector<std::string> pieces, ULONG first = 1000) {
    std::vector<Arrival> arrivals;
    for (size_t i = 0; i < pieces.size(); ++i) arrivals.push_back({pieces[i], ULONG(first + i * gap)});
    return arrivals;
}

const std::string ESC_KEY = "key 1B/01";
const std::string F2_KEY = "key 00/3C";
const std::string UP_KEY = "key E0/48";
const std::string BRACKET_KEY = "key 5B/00";
const std::string A_KEY = "key 41/00";

TEST(TerminalInputTest, BurstsAreToldApartByTheGapBetweenArrivalsNotByWhenTheyAreRead) {
    struct Case {
        const char* what;
        std::vector<Arrival> arrivals;
        ULONG readAt;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Esc, then F2 a third of a second later, both read long after",
         {{"\x1b", 1000}, {"\x1bOQ", 1330}},
         5000,
         {ESC_KEY, F2_KEY}},
        {"Esc, then x, typed ahead", {{"\x1b", 1000}, {"x", 1300}}, 5000, {ESC_KEY, "key 78/00"}},
        {"Esc and x together are Alt+x, which means nothing here", {{"\x1bx", 1000}}, 5000, {"skip"}},
        {"F2 in one piece", {{"\x1bOQ", 1000}}, 5000, {F2_KEY}},
        {"a sequence split by the terminal within the timeout",
         {{"\x1b[", 1000}, {"A", 1005}},
         5000,
         {UP_KEY}},
        {"two Esc keys a second apart", {{"\x1b", 1000}, {"\x1b", 2000}}, 5000, {ESC_KEY, ESC_KEY}},
        // A sequence that trickles in: each piece within the timeout of the
        // one before is one burst, however long the whole takes; a gap
        // longer than the timeout ends the burst, and the Esc is a key.
        {"Up in pieces 10 ms apart", spacedBy(10, {"\x1b", "[", "A"}), 5000, {UP_KEY}},
        {"Up in pieces 39 ms apart", spacedBy(39, {"\x1b", "[", "A"}), 5000, {UP_KEY}},
        {"Up in pieces 41 ms apart", spacedBy(41, {"\x1b", "[", "A"}), 5000, {ESC_KEY, BRACKET_KEY, A_KEY}},
        {"Up in pieces 200 ms apart", spacedBy(200, {"\x1b", "[", "A"}), 5000, {ESC_KEY, BRACKET_KEY, A_KEY}},
        {"mouse reports keep their place among the keys",
         {{"\x1b[<0;5;3M", 1000}, {"a", 1100}, {"\x1b[<0;5;3m", 1200}, {"\x1b", 1300}},
         5000,
         {"mouse 4 2,4", "key 61/00", "mouse 0 2,4", ESC_KEY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeAll(c.arrivals, c.readAt), c.expected);
    }
}

TEST(TerminalInputTest, ALoneEscWaitsForTheTimeoutFromItsArrival) {
    TerminalInput input(TerminalFlavour::Standard);
    input.add("a\x1b", 1000);
    // The letter is complete and comes out at once. The Esc behind it could still begin a sequence
    // and stays in the buffer.
    EXPECT_EQ(drain(input, 1010), std::vector<std::string>{"key 61/00"});
    ULONG when = 0;
    ASSERT_TRUE(input.deadline(when));
    // The wait counts from the arrival at 1000, not from the read at 1010, so reading often does
    // not push the deadline back.
    EXPECT_EQ(when, 1000 + ESCAPE_TIMEOUT_MS);
    // The limit is inclusive: one tick before the deadline there is still nothing, and at the
    // deadline itself the Esc is a key.
    EXPECT_TRUE(drain(input, 1000 + ESCAPE_TIMEOUT_MS - 1).empty());
    EXPECT_EQ(drain(input, 1000 + ESCAPE_TIMEOUT_MS), std::vector<std::string>{ESC_KEY});
    EXPECT_TRUE(input.empty());
    // With nothing waiting there is no deadline to report.
    EXPECT_FALSE(input.deadline(when));

    // The rest of the sequence in time still makes it one key.
    input.add("\x1b", 2000);
    // This step relies on ESCAPE_TIMEOUT_MS being more than 30. With a shorter timeout the Esc
    // would already come out here.
    EXPECT_TRUE(drain(input, 2030).empty());
    input.add("OQ", 2030);
    // The finished sequence is ready at the very time its last bytes arrive, with no further wait.
    EXPECT_EQ(drain(input, 2030), std::vector<std::string>{F2_KEY});
}

// Only the keys of what was decoded, "skip" and the like left out: what would be typed.
std::vector<std::string> keysOf(const std::vector<std::string>& tokens) {
    std::vector<std::string> keys;
    for (const std::string& t : tokens)
        if (t.rfind("key ", 0) == 0 || t.rfind("mouse ", 0) == 0) keys.push_back(t);
    return keys;
}

// Bytes given in pieces of size bytes, one millisecond apart from start on.
std::vector<Arrival> inPieces(const std::string& bytes, size_t size, ULONG start) {
    std::vector<Arrival> arrivals;
    for (size_t at = 0; at < bytes.size(); at += size)
        arrivals.push_back({bytes.substr(at, size), ULONG(start + at / size)});
    return arrivals;
}

const std::string Z_KEY = "key 7A/00";

TEST(TerminalInputTest, AControlSequenceIsSkippedWholeHoweverLong) {
    auto repeated = [](const std::string& part, size_t times) {
        std::string s;
        for (size_t i = 0; i < times; ++i) s += part;
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"an SGR mouse report with extra fields", "\x1b[<0;5;3" + repeated(";1", 40) + "M"},
        {"a kitty key report with a long number", "\x1b[" + std::string(70, '0') + "97u"},
        {"a kitty key report with many fields", "\x1b[97" + repeated(";1:1", 30) + "u"},
        {"a cursor key with many parameters", "\x1b[1" + repeated(";1", 60) + "A"},
        {"a cursor key longer than any token", "\x1b[1" + repeated(";1", 200) + "A"},
        {"parameters that go on for 100,000 bytes", "\x1b[" + std::string(100000, '1') + "~"},
        {"intermediates that go on", "\x1b[1" + std::string(500, ' ') + "q"},
        {"a single shift with parameters", "\x1bO3" + std::string(100, '3') + "P"},
        {"a window title ended by BEL", "\x1b]0;title of the window\x07"},
        {"a colour answer ended by ST", "\x1b]11;rgb:0000/0000/aaaa\x1b\\"},
        {"a clipboard answer of 10,000 bytes", "\x1b]52;c;" + std::string(10000, 'A') + "\x07"},
        {"a long title ended by ST", "\x1b]2;" + std::string(3000, 'x') + "\x1b\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As the reader takes it (at most 4096 bytes a read), and as a slow
        // terminal sends it, in small pieces.
        for (size_t piece : {std::min(c.bytes.size(), size_t(4096)), size_t(7)}) {
            std::vector<Arrival> arrivals = inPieces(c.bytes, piece, 1000);
            arrivals.push_back({"z", arrivals.back().time + 1});
            EXPECT_EQ(keysOf(decodeAsRead(arrivals, 90000)), std::vector<std::string>{Z_KEY})
                << "in pieces of " << piece;
        }
    }
}

TEST(TerminalInputTest, ASequenceCutShortByAnotherEscLeavesTheNextKeyWhole) {
    const std::string longStart = "\x1b[1" + std::string(100, ';');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"a long sequence, then Up", longStart + "\x1b[A", {UP_KEY}},
        {"a title without its end, then F2", "\x1b]0;abc\x1bOQ", {F2_KEY}},
        {"a long title without its end, then F2", "\x1b]0;" + std::string(300, 'a') + "\x1bOQ",
         {F2_KEY}},
        // A control byte is no part of a sequence: Enter is never lost.
        {"a long sequence, then Enter", longStart + "\r", {"key 0D/1C"}},
        {"a title cut off by Enter", "\x1b]0;abc\r", {"key 0D/1C"}},
        {"a single shift cut off by Enter", "\x1bO\r", {"key 0D/1C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keysOf(decodeAll({{c.bytes, 1000}}, 9000)), c.keys);
    }
}

TEST(TerminalInputTest, ASequenceSplitByASlowLinkIsStillOneKey) {
    struct Split {
        const char* what;
        std::string first, rest;
        std::string key;
    };
    const Split splits[] = {
        {"F2", "\x1bO", "Q", F2_KEY},
        {"Up", "\x1b[", "A", UP_KEY},
        {"F5", "\x1b[15", "~", "key 00/3F"},
        {"Alt+F1", "\x1b\x1b[", "11~", "key 00/68"},
        {"kitty a", "\x1b[97", "u", "key 61/00"},
        {"a mouse report", "\x1b[<0;11", ";9M", "mouse 4 8,10"},
        {"a legacy mouse report", "\x1b[M", " +)", "mouse 4 8,10"},
    };
    for (const Split& s : splits) {
        for (ULONG gap : {ULONG(41), ULONG(100), ULONG(240)}) {
            SCOPED_TRACE(testing::Message() << s.what << " split by " << gap << " ms");
            TerminalInput input(TerminalFlavour::Standard);
            input.add(s.first, 1000);
            // Read while it straggles: nothing yet, and it waits for the rest.
            EXPECT_TRUE(drain(input, 1000 + gap - 1).empty());
            ULONG when = 0;
            ASSERT_TRUE(input.deadline(when));
            EXPECT_EQ(when, 1000 + SEQUENCE_TIMEOUT_MS);
            input.add(s.rest, 1000 + gap);
            input.add("z", 1000 + gap + 500);
            EXPECT_EQ(drain(input, 9000), (std::vector<std::string>{s.key, Z_KEY}));
        }
    }
}

TEST(TerminalInputTest, ASequenceWhoseRestComesTooLateIsNeverTyped) {
    struct Split {
        const char* what;
        std::string first, rest;
    };
    const Split splits[] = {
        {"F2", "\x1bO", "Q"},
        {"Up", "\x1b[", "A"},
        {"F5", "\x1b[15", "~"},
        {"a mouse report", "\x1b[<0;11", ";9M"},
        {"a legacy mouse report", "\x1b[M", " +)"},
        {"a window title", "\x1b]0;ti", "tle\x07"},
        {"a colour answer's terminator", "\x1b]11;rgb:0/0/0\x1b", "\\"},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.what);
        TerminalInput input(TerminalFlavour::Standard);
        input.add(s.first, 1000);
        EXPECT_TRUE(drain(input, 1000 + SEQUENCE_TIMEOUT_MS - 1).empty());
        // Given up: none of it is a key.
        EXPECT_EQ(keysOf(drain(input, 1000 + SEQUENCE_TIMEOUT_MS)), std::vector<std::string>{});
        ULONG when = 0;
        EXPECT_FALSE(input.deadline(when));
        // The rest, 300 ms after the start, is known as the rest and skipped;
        // a key typed after it is typed.
        input.add(s.rest, 1300);
        input.add("z", 1400);
        EXPECT_EQ(keysOf(drain(input, 9000)), std::vector<std::string>{Z_KEY});
    }

    // Long after, what comes is new input, even where it could be a rest.
    TerminalInput input(TerminalFlavour::Standard);
    input.add("\x1bO", 1000);
    EXPECT_TRUE(keysOf(drain(input, 2000)).empty());
    input.add("Q", 1000 + LATE_REST_MS + 1);
    EXPECT_EQ(drain(input, 9000), std::vector<std::string>{"key 51/00"});
}

struct ArrivalCase {
    const char* what;
    std::vector<Arrival> arrivals;
    std::vector<std::string> expected;
};

TEST(TerminalInputTest, ALoneEscIsStillQuickAndNotJoinedToWhatComesAfter) {
    const ArrivalCase cases[] = {
        {"Esc, then x 41 ms later", {{"\x1b", 1000}, {"x", 1041}}, {ESC_KEY, "key 78/00"}},
        {"Esc, then F2 41 ms later", {{"\x1b", 1000}, {"\x1bOQ", 1041}}, {ESC_KEY, F2_KEY}},
        {"Esc twice, 100 ms apart", {{"\x1b", 1000}, {"\x1b", 1100}}, {ESC_KEY, ESC_KEY}},
    };
    for (const ArrivalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeAll(c.arrivals, 9000), c.expected);
    }
}

TEST(TerminalInputTest, KeysCarryTheirArrivalTime) {
    TerminalInput input(TerminalFlavour::Standard);
    input.add("a", 1000);
    input.add("b", 3000);
    // Both keys are read at 9000, so the differing times can come only from the arrivals.
    InputToken first = input.next(9000);
    InputToken second = input.next(9000);
    // The lowest bit of the time is set, so it cannot be zero: 1000 becomes 1001 and 3000 becomes
    // 3001.
    EXPECT_EQ(first.key.time, 1000u | 1);
    EXPECT_EQ(second.key.time, 3000u | 1);
}

TEST(TerminalInputTest, AFloodOfEscBytesIsDecodedKeyByKeyWithinTheBound) {
    TerminalInput input(TerminalFlavour::Standard);
    // The count must stay within TerminalInput::CAPACITY, since bytes beyond it are dropped and
    // the total below would fall short.
    input.add(std::string(65000, '\x1b'), 1000);
    size_t escapes = 0, others = 0;
    // Reading at 5000 is past the timeout of the whole burst, so even the last Esc, with nothing
    // behind it, is settled.
    for (InputToken t = input.next(5000); t.kind != InputKind::Incomplete; t = input.next(5000))
        (describe(t) == ESC_KEY ? escapes : others)++;
    EXPECT_EQ(escapes, 65000u);
    EXPECT_EQ(others, 0u);
    EXPECT_TRUE(input.empty());
}

TEST(TerminalInputTest, InputBeyondTheCapacityIsDroppedAndWhatCameFirstIsKept) {
    TerminalInput input(TerminalFlavour::Standard);
    // Fills the buffer to its last byte, so the single byte added next is the first one too many.
    input.add(std::string(TerminalInput::CAPACITY, 'a'), 1000);
    input.add("b", 1100);
    size_t count = 0;
    bool sawB = false;
    for (InputToken t = input.next(5000); t.kind != InputKind::Incomplete; t = input.next(5000)) {
        ++count;
        sawB = sawB || t.key.chChar == 'b';
    }
    EXPECT_EQ(count, TerminalInput::CAPACITY);
    EXPECT_FALSE(sawB);
}

}  // namespace

namespace {

// Keys are named by their character, mouse events "m" and their row.
InputToken keyToken(char c) {
    // Scan code and time keep their defaults, since the queue tests tell keys apart by character
    // alone.
    InputToken t;
    t.kind = InputKind::Key;
    t.length = 1;
    t.key.chChar = UCHAR(c);
    return t;
}

// The row serves as the event's name, so each event in a test gets its own row number.
InputToken mouseToken(USHORT row) {
    InputToken t;
    t.kind = InputKind::Mouse;
    t.length = 1;
    t.mouse.row = row;
    return t;
}

// Runs a reader over the queue: 'k' reads a key, 'm' the mouse, 's' sleeps.
// What each read took, "-" for nothing.
std::string runReads(InputQueue& queue, const std::string& reads) {
    std::string taken;
    for (char r : reads) {
        KBDKEYINFO key{};
        MOUEVENTINFO mouse{};
        if (r == 's') {
            queue.endRunOfReads();
            continue;
        }
        if (r == 'k') taken += queue.takeKey(key) ? std::string(1, char(key.chChar)) : "-";
        if (r == 'm') taken += queue.takeMouse(mouse) ? std::to_string(mouse.row) : "-";
    }
    return taken;
}

// A read that finds the other device's event in front comes back empty at first, which gives the
// reader the chance to ask the other device. In the main loop's first pass, the second key read
// gets "-" although b is queued, because mouse 2 came before it.
TEST(InputQueueTest, KeysAndMouseEventsAreTakenInArrivalOrderByReadersOfBoth) {
    struct Case {
        const char* what;
        std::string reads;
        std::string taken;
    };
    // Arrival order: mouse 1, key a, mouse 2, key b.
    const Case cases[] = {
        // Each pass: the mouse until it has nothing, the keys until they have nothing, a sleep.
        {"the main loop", "mmkks" "mmkks" "mmkks", "1-a-" "2-b-" "----"},
        // Each pass: a sleep, a key, the mouse.
        {"a box", "skm" "skm" "skm", "-1" "a2" "b-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputQueue queue;
        for (const InputToken& t : {mouseToken(1), keyToken('a'), mouseToken(2), keyToken('b')})
            ASSERT_TRUE(queue.push(t));
        EXPECT_EQ(runReads(queue, c.reads), c.taken);
        EXPECT_TRUE(queue.empty());
    }
}

// The first read finds the other device in front and gets nothing, but asking the same device
// again reaches past it. With a, b and mouse 7 queued, "mm" gives "-7", and a and b are later
// taken in their old order.
TEST(InputQueueTest, AReaderOfOneDeviceGetsItsOwnFromBehindTheOthersWhichKeepTheirOrder) {
    struct Case {
        const char* what;
        std::vector<InputToken> arrivals;
        std::string reads;
        std::string taken;
    };
    const Case cases[] = {
        // The held-button scroll asks only the mouse; keys typed meanwhile wait.
        {"mouse only, then the main loop",
         {keyToken('a'), keyToken('b'), mouseToken(7)},
         "mm" "s" "mkkk",
         "-7" "-ab-"},
        // A line of input asks only the keyboard; the pointer's motion waits.
        {"keys only, then the main loop",
         {mouseToken(3), keyToken('x'), mouseToken(4)},
         "kk" "s" "mmk",
         "-x" "34-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputQueue queue;
        for (const InputToken& t : c.arrivals) ASSERT_TRUE(queue.push(t));
        EXPECT_EQ(runReads(queue, c.reads), c.taken);
    }
}

TEST(InputQueueTest, ReadsThatFindNothingAreCountedUntilASleepOrTheOtherDevice) {
    InputQueue queue;
    MOUEVENTINFO mouse{};
    KBDKEYINFO key{};
    EXPECT_FALSE(queue.lastReadEmpty());
    EXPECT_FALSE(queue.takeMouse(mouse));
    EXPECT_FALSE(queue.takeMouse(mouse));
    EXPECT_TRUE(queue.lastReadEmpty());
    EXPECT_EQ(queue.emptyMouseReads(), 2u);
    EXPECT_FALSE(queue.takeKey(key));
    EXPECT_EQ(queue.emptyMouseReads(), 0u);
    queue.endRunOfReads();
    EXPECT_FALSE(queue.lastReadEmpty());

    // Held back (the terminal too small): nothing is taken, and the read counts as empty.
    ASSERT_TRUE(queue.push(keyToken('a')));
    EXPECT_FALSE(queue.takeKey(key, true));
    EXPECT_TRUE(queue.lastReadEmpty());
    EXPECT_EQ(queue.keys(), 1u);
    EXPECT_TRUE(queue.takeKey(key));
    EXPECT_EQ(key.chChar, 'a');
    EXPECT_FALSE(queue.lastReadEmpty());
}

// A poll's sleep ends at once for input that came after its empty read, and
// lasts for input the read left where it was (or the poll would never sleep).
TEST(InputQueueTest, OnlyInputThatCameAfterAnEmptyReadIsNewToIt) {
    InputQueue queue;
    KBDKEYINFO key{};
    EXPECT_FALSE(queue.takeKey(key));
    EXPECT_FALSE(queue.arrivedSinceEmptyRead());
    ASSERT_TRUE(queue.push(keyToken('a')));
    EXPECT_TRUE(queue.arrivedSinceEmptyRead());

    // The key read finds a mouse event first and leaves both.
    InputQueue behind;
    ASSERT_TRUE(behind.push(mouseToken(1)));
    ASSERT_TRUE(behind.push(keyToken('b')));
    EXPECT_FALSE(behind.takeKey(key));
    EXPECT_TRUE(behind.lastReadEmpty());
    EXPECT_FALSE(behind.arrivedSinceEmptyRead());
    ASSERT_TRUE(behind.push(mouseToken(2)));
    EXPECT_TRUE(behind.arrivedSinceEmptyRead());
}

constexpr size_t CAPACITY_READS = InputQueue::CAPACITY;

TEST(InputQueueTest, TheQueueIsBoundedAndTakesOnlyKeysAndMouseEvents) {
    InputQueue queue;
    InputToken skipped;
    skipped.kind = InputKind::Ignored;
    EXPECT_FALSE(queue.push(skipped));
    for (size_t i = 0; i < InputQueue::CAPACITY; ++i) ASSERT_TRUE(queue.push(keyToken('k')));
    // Full of keys: a key more is typed text beyond the bound, and goes.
    EXPECT_FALSE(queue.push(keyToken('l')));
    EXPECT_EQ(queue.keys(), InputQueue::CAPACITY);
    EXPECT_EQ(queue.droppedKeys(), 1u);
    // A mouse event takes the newest key's place.
    EXPECT_TRUE(queue.push(mouseToken(1)));
    EXPECT_EQ(queue.keys(), InputQueue::CAPACITY - 1);
    EXPECT_EQ(queue.mouseEvents(), 1u);
    EXPECT_EQ(queue.droppedKeys(), 2u);
    // One beep for the time it ran over, however many keys went.
    EXPECT_TRUE(queue.takeBeepForDroppedKeys());
    EXPECT_FALSE(queue.takeBeepForDroppedKeys());
    // A key takes the place of the oldest mouse event.
    EXPECT_TRUE(queue.push(keyToken('m')));
    EXPECT_EQ(queue.mouseEvents(), 0u);
    EXPECT_EQ(queue.droppedMouseEvents(), 1u);
    EXPECT_FALSE(queue.push(keyToken('n')));
    EXPECT_FALSE(queue.takeBeepForDroppedKeys());
    // Once the queue has been emptied, the next time it runs over beeps again.
    EXPECT_EQ(runReads(queue, std::string(CAPACITY_READS, 'k')).size(), InputQueue::CAPACITY);
    EXPECT_TRUE(queue.empty());
    for (size_t i = 0; i <= InputQueue::CAPACITY; ++i) queue.push(keyToken('k'));
    EXPECT_TRUE(queue.takeBeepForDroppedKeys());
}

// A reader that waits for one device while the other floods the queue: the
// held-button scroll waits for the mouse (its release), a line prompt (MkDir,
// Find, every input box) for keys (a name and Enter). Whatever the flood, the
// reader gets what it waits for, and the queue stays within its bound.
TEST(InputQueueTest, AReaderOfOneDeviceIsNeverStarvedByAFloodOfTheOther) {
    enum class Reader { HeldButtonScroll, LinePrompt };
    struct Case {
        Reader reader;
        size_t flood;
        size_t floodKept;  // of the flood, what the main loop then finds
        bool beep;
    };
    const size_t CAP = InputQueue::CAPACITY;
    const Case cases[] = {
        // Keys flood while the scroll waits: beyond the bound the newest typed keys go.
        {Reader::HeldButtonScroll, 65535, 65535, false},
        {Reader::HeldButtonScroll, 65536, CAP - 1, true},
        {Reader::HeldButtonScroll, 200000, CAP - 1, true},
        // The pointer floods while a prompt waits: the oldest motion goes.
        {Reader::LinePrompt, 65535, CAP - 3, false},
        {Reader::LinePrompt, 65536, CAP - 3, false},
        {Reader::LinePrompt, 200000, CAP - 3, false},
    };
    for (const Case& c : cases) {
        bool scroll = c.reader == Reader::HeldButtonScroll;
        SCOPED_TRACE(testing::Message() << (scroll ? "held-button scroll" : "line prompt")
                                        << " under a flood of " << c.flood);
        InputQueue queue;
        // The reader has looked once and found nothing: it waits.
        EXPECT_EQ(runReads(queue, scroll ? "m" : "k"), "-");
        for (size_t i = 0; i < c.flood; ++i)
            queue.push(scroll ? keyToken('x') : mouseToken(USHORT(i % 25)));
        EXPECT_LE(queue.keys() + queue.mouseEvents(), CAP);
        // What it waits for arrives, and it reads on until it has it, as the
        // scroll loop and the line input do.
        std::string awaited = scroll ? "7" : "ab\r";
        if (scroll)
            queue.push(mouseToken(7));
        else
            for (char k : awaited) queue.push(keyToken(k));
        std::string taken;
        for (int reads = 0; reads < 10 && taken.size() < awaited.size(); ++reads) {
            std::string one = runReads(queue, scroll ? "m" : "k");
            if (one != "-") taken += one;
        }
        EXPECT_EQ(taken, awaited);
        EXPECT_LE(queue.keys() + queue.mouseEvents(), CAP);

        // What is left of the flood waits for the main loop.
        EXPECT_EQ(scroll ? queue.keys() : queue.mouseEvents(), c.floodKept);
        EXPECT_EQ(scroll ? queue.mouseEvents() : queue.keys(), 0u);
        if (!scroll) {
            // The newest positions are kept: the flood's last event is the last one queued.
            MOUEVENTINFO event{};
            USHORT lastRow = 99;
            while (queue.takeMouse(event)) lastRow = event.row;
            EXPECT_EQ(lastRow, USHORT((c.flood - 1) % 25));
        }
        EXPECT_EQ(queue.takeBeepForDroppedKeys(), c.beep);
    }
}

}  // namespace
