// The footer of a panel: its count and total fitted into the bottom frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/state.h"
#include "panels/footer.h"
#include "tests/support/fixture.h"

namespace {

// Checks that formatPanelFooter, given a count and total in the left panel of the shared state,
// picks a unit that keeps the text within 38 characters.
class PanelFooterTest : public KorvanelTest {};

TEST_F(PanelFooterTest, FootersFitTheirPanelWhateverTheTotal) {
    struct Case {
        unsigned count;
        uint64_t total;
        std::string expected;
    };
    // The unit depends on the width of the whole text, not on the total alone: 999999999999 stays
    // in bytes beside the short count 2. For the last total, bytes would take 44 characters,
    // Kbytes 42 and Mbytes 39, so Gbytes with 36 is the first that fits.
    const Case cases[] = {
        {1, 512, " \x1F 1 file uses 512 bytes \x1F "},
        {5, 20480, " \x1F 5 files use 20480 bytes \x1F "},
        {65535, 4294967295ull, " \x1F 65535 files use 4294967295 bytes \x1F "},
        {65535, 9999999999ull, " \x1F 65535 files use 9999999999 bytes \x1F "},  // 38 wide
        {65535, 10000000000ull, " \x1F 65535 files use 9765625 Kbytes \x1F "},
        {2, 999999999999ull, " \x1F 2 files use 999999999999 bytes \x1F "},
        {65535, 1000000000000ull, " \x1F 65535 files use 976562500 Kbytes \x1F "},
        {2, 18446744073709551615ull, " \x1F 2 files use 17179869183 Gbytes \x1F "},
    };
    for (const Case& c : cases) {
        Panel& panel = state.panels[LEFT_PANEL];
        panel.entryCount = uint16_t(c.count);
        panel.totalBytes = c.total;
        char text[64];
        formatPanelFooter(panel, text, sizeof text);
        EXPECT_EQ(std::string(text), c.expected);
        EXPECT_LE(std::string(text).size(), 38u);
    }
}

}  // namespace
