// Helpers of the key decoder tests: a byte string with the PC key it stands
// for, and the check that it is decoded whole as that one key.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_keys.h"

struct KeyCase {
    const char* what;
    std::string bytes;
    UCHAR chChar;
    UCHAR chScan;
};

inline void expectOneKey(const KeyCase& c, TerminalFlavour flavour = TerminalFlavour::Standard) {
    SCOPED_TRACE(c.what);
    // Not at the end: a whole sequence must be recognised without a timeout.
    InputToken t = decodeTerminalInput(c.bytes, flavour, false);
    ASSERT_EQ(t.kind, InputKind::Key);
    EXPECT_EQ(t.length, c.bytes.size());
    EXPECT_EQ(int(t.key.chChar), int(c.chChar));
    EXPECT_EQ(int(t.key.chScan), int(c.chScan));
}

// bytes are decoded whole and dropped: input with no key of its own.
inline void expectSkipped(const char* what, const std::string& bytes) {
    SCOPED_TRACE(what);
    InputToken t = decodeTerminalInput(bytes, TerminalFlavour::Standard, false);
    EXPECT_EQ(t.kind, InputKind::Ignored);
    EXPECT_EQ(t.length, bytes.size());
}
