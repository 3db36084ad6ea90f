// Code page 437's letters and its own case pairs, by which names are
// upper-cased and shown in lower case.
#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

TEST(CodePage, CapitalsAndSmallLettersGoByTheCodePagesOwnPairs) {
    struct Pair {
        UCHAR small;
        UCHAR capital;
    };
    const Pair pairs[] = {
        {'a', 'A'}, {'z', 'Z'}, {0x87, 0x80} /* ç Ç */, {0x81, 0x9A} /* ü Ü */,
        {0x82, 0x90} /* é É */, {0x84, 0x8E} /* ä Ä */, {0x86, 0x8F} /* å Å */,
        {0x91, 0x92} /* æ Æ */, {0x94, 0x99} /* ö Ö */, {0xA4, 0xA5} /* ñ Ñ */,
        {0xE5, 0xE4} /* σ Σ */, {0xED, 0xE8} /* φ Φ */,
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(int(p.small));
        EXPECT_EQ(CpUpperCase(p.small), p.capital);
        EXPECT_EQ(CpLowerCase(p.capital), p.small);
        EXPECT_EQ(CpUpperCase(p.capital), p.capital);
        EXPECT_EQ(CpLowerCase(p.small), p.small);
        EXPECT_TRUE(CpIsLetter(p.small));
        EXPECT_TRUE(CpIsLetter(p.capital));
    }
    // Letters whose other case the code page lacks stay as they are.
    for (UCHAR single : {UCHAR(0x8B) /* ï */, UCHAR(0xA0) /* á */, UCHAR(0xE1) /* ß */,
                         UCHAR(0xE0) /* α */, UCHAR(0xE2) /* Γ */, UCHAR(0x98) /* ÿ */}) {
        SCOPED_TRACE(int(single));
        EXPECT_TRUE(CpIsLetter(single));
        EXPECT_EQ(CpUpperCase(single), single);
        EXPECT_EQ(CpLowerCase(single), single);
    }
    // Signs, digits, box lines and blanks are no letters and have no case.
    for (UCHAR sign : {UCHAR('0'), UCHAR('_'), UCHAR(' '), UCHAR(0x9C) /* £ */, UCHAR(0xAB) /* ½ */,
                       UCHAR(0xB3) /* │ */, UCHAR(0xEC) /* ∞ */, UCHAR(0xFF)}) {
        SCOPED_TRACE(int(sign));
        EXPECT_FALSE(CpIsLetter(sign));
        EXPECT_EQ(CpUpperCase(sign), sign);
        EXPECT_EQ(CpLowerCase(sign), sign);
    }
}

}  // namespace
