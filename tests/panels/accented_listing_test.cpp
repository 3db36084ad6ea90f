// The panels with names whose short names keep code page 437's letters: a
// file shown in lower case (É as é), a directory in capitals, and the names
// typed back on the command line reaching their host entries.
#include <string>

#include "tests/support/keyboard_support.h"

namespace {

using namespace keytest;
using panels_test::glyphs;

class AccentedListingTest : public KeyboardTest {};

TEST_F(AccentedListingTest, LettersOfCodePage437AreShownAndTypedBackAsTheHostNames) {
    makeFile("c/caf\xC3\xA9-\xC3\xBCn\xC3\xAF.txt", "abc");  // café-ünï.txt
    makeFile("c/Caf\xC3\xA9/inner.txt");                     // the folder Café
    makeFile("c/Caf\xC3\xA9 Menu.txt");                      // an alias: CAFÉME~1.TXT
    showPanels();
    ASSERT_EQ(nameOnRow(LEFT_PANEL, 3), "CAF\x90");
    ASSERT_EQ(nameOnRow(LEFT_PANEL, 4), "caf\x82-\x81n\x8b.txt");
    ASSERT_EQ(nameOnRow(LEFT_PANEL, 5), "caf\x82me~1.txt");
    EXPECT_EQ(tb::cellsText(3, 1, 12), glyphs("CAF\x90        "));
    EXPECT_EQ(tb::cellsText(4, 1, 12), glyphs("caf\x82-\x81n\x8b.txt"));

    // A typed line ending in the letter keeps it, and goes into the folder.
    type("cd CAF\x90");
    press('\r', SCAN_ENTER);
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\CAF\x90");
    EXPECT_GE(indexOf(LEFT_PANEL, "inner.txt"), 0);

    // Back up, the names as the panel shows them reach the shell as the host
    // names: one that is its own short name as it is, an alias as its host name.
    type("cd ..");
    press('\r', SCAN_ENTER);
    type("cat caf\x82-\x81n\x8b.txt caf\x82me~1.txt");
    press('\r', SCAN_ENTER);
    ASSERT_EQ(tb::sessions().size(), 1u);
    ASSERT_EQ(tb::sessions()[0].command.argv.size(), 3u);
    EXPECT_EQ(tb::sessions()[0].command.argv[2],
              "cat caf\xC3\xA9-\xC3\xBCn\xC3\xAF.txt 'Caf\xC3\xA9 Menu.txt'");
}

}  // namespace
