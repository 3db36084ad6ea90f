// Bytes from the terminal with scripted arrival times: what keys and mouse
// events they become, in which order, and when.
#include "platform/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Arrival {
    std::string bytes;
    ULONG time;
};

// A token as text, so that whole sequences compare at once: "key 1B/01",
// "mouse 4 2,4", "kitty", "skip".
std::string describe(const InputToken& token) {
    char text[48];
    switch (token.kind) {
        case InputKind::Key:
            std::snprintf(text, sizeof text, "key %02X/%02X", token.key.chChar, token.key.chScan);
            return text;
        case InputKind::Mouse:
            std::snprintf(text, sizeof text, "mouse %u %u,%u", unsigned(token.mouse.fs),
                          unsigned(token.mouse.row), unsigned(token.mouse.col));
            return text;
        case InputKind::KittyFlags: return "kitty";
        case InputKind::Ignored: return "skip";
        case InputKind::Incomplete: return "none";
    }
    return "?";
}

// Everything that is ready at time now.
std::vector<std::string> drain(TerminalInput& input, ULONG now) {
    std::vector<std::string> out;
    for (InputToken t = input.next(now); t.kind != InputKind::Incomplete; t = input.next(now))
        out.push_back(describe(t));
    return out;
}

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
    EXPECT_EQ(drain(input, 1010), std::vector<std::string>{"key 61/00"});
    ULONG when = 0;
    ASSERT_TRUE(input.deadline(when));
    EXPECT_EQ(when, 1000 + ESCAPE_TIMEOUT_MS);
    EXPECT_TRUE(drain(input, 1000 + ESCAPE_TIMEOUT_MS - 1).empty());
    EXPECT_EQ(drain(input, 1000 + ESCAPE_TIMEOUT_MS), std::vector<std::string>{ESC_KEY});
    EXPECT_TRUE(input.empty());
    EXPECT_FALSE(input.deadline(when));

    // The rest of the sequence in time still makes it one key.
    input.add("\x1b", 2000);
    EXPECT_TRUE(drain(input, 2030).empty());
    input.add("OQ", 2030);
    EXPECT_EQ(drain(input, 2030), std::vector<std::string>{F2_KEY});
}

TEST(TerminalInputTest, KeysCarryTheirArrivalTime) {
    TerminalInput input(TerminalFlavour::Standard);
    input.add("a", 1000);
    input.add("b", 3000);
    InputToken first = input.next(9000);
    InputToken second = input.next(9000);
    EXPECT_EQ(first.key.time, 1000u | 1);
    EXPECT_EQ(second.key.time, 3000u | 1);
}

TEST(TerminalInputTest, AFloodOfEscBytesIsDecodedKeyByKeyWithinTheBound) {
    TerminalInput input(TerminalFlavour::Standard);
    input.add(std::string(65000, '\x1b'), 1000);
    size_t escapes = 0, others = 0;
    for (InputToken t = input.next(5000); t.kind != InputKind::Incomplete; t = input.next(5000))
        (describe(t) == ESC_KEY ? escapes : others)++;
    EXPECT_EQ(escapes, 65000u);
    EXPECT_EQ(others, 0u);
    EXPECT_TRUE(input.empty());
}

TEST(TerminalInputTest, InputBeyondTheCapacityIsDroppedAndWhatCameFirstIsKept) {
    TerminalInput input(TerminalFlavour::Standard);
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
    InputToken t;
    t.kind = InputKind::Key;
    t.length = 1;
    t.key.chChar = UCHAR(c);
    return t;
}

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
            queue.noteSleep();
            continue;
        }
        if (r == 'k') taken += queue.takeKey(key) ? std::string(1, char(key.chChar)) : "-";
        if (r == 'm') taken += queue.takeMouse(mouse) ? std::to_string(mouse.row) : "-";
    }
    return taken;
}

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
    queue.noteSleep();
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

TEST(InputQueueTest, TheQueueIsBoundedAndTakesOnlyKeysAndMouseEvents) {
    InputQueue queue;
    InputToken skipped;
    skipped.kind = InputKind::Ignored;
    EXPECT_FALSE(queue.push(skipped));
    for (size_t i = 0; i < InputQueue::CAPACITY; ++i) ASSERT_TRUE(queue.push(keyToken('k')));
    EXPECT_FALSE(queue.push(mouseToken(1)));
    EXPECT_EQ(queue.keys(), InputQueue::CAPACITY);
    EXPECT_EQ(queue.mouseEvents(), 0u);
}

}  // namespace
