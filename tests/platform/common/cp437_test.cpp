// Host text shown on the CP437 screen: what CP437 holds as its byte, the
// rest as the stand-in, one for each character or stray byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/cp437.h"

namespace {

TEST(Cp437FromUtf8, EachCharacterBecomesItsByteOrTheStandIn) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text", "readme.txt", "readme.txt"},
        {"letters CP437 holds", "caf\xC3\xA9-\xC3\xBC\xC3\xAF \xC3\x89", "caf\x82-\x81\x8B \x90"},
        {"a sign of three bytes", "\xE2\x95\x90", "\xCD"},
        {"letters CP437 lacks", "\xE6\x97\xA5\xC5\x93", "??"},
        {"a character of four bytes", "\xF0\x9F\x98\x80.txt", "?.txt"},
        {"control characters", "a\nb\tc\x7F", "a?b?c?"},
        {"stray and cut bytes, one stand-in each", "a\x80\xC3z\xE2\x95", "a??z??"},
        {"an overlong form and a surrogate", "\xC0\xAF\xED\xA0\x80", "?????"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp437FromUtf8(c.utf8), c.shown);
    }
    EXPECT_EQ(cp437FromUtf8("a\nb", '_'), "a_b");
}

}  // namespace
