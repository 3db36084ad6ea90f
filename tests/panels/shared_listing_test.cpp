// A folder shown in both panels is read once: the second panel takes the
// records of the first, and the screen, the records, the counts and the
// totals are those that two reads give.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "program/startup.h"
#include "panels/display.h"
#include "platform/test/test_backend.h"
#include "tests/support/fixture.h"

namespace {

// Compares two ways of filling both panels: readEachPanel loads each panel by itself, rereadBoth
// goes through rereadBothPanels. After either, capture copies the screen, records, counts, totals
// and cursor out of the shared state, because the next load overwrites them. expectSameShown then
// demands equal results, while the number of DosFindFirst calls tells whether the folder was read
// once or twice. showFolder has to run before the loads, to set the current directory and draw the
// frame. The last test covers a folder too large for a panel.
struct PanelsShown {
    std::vector<std::string> rows;
    std::string records[2];
    uint16_t entryCount[2];
    uint64_t totalBytes[2];
    uint16_t bottomIndex[2];
    PanelSide activeSide;
    uint16_t cursorRow, cursorColumn;
    unsigned reads;  // DosFindFirst calls
};

class SharedListingTest : public KorvanelTest {
protected:
    void fillFolder() {
        makeDir("c/WORK");
        makeDir("c/WORK/SUB");
        makeDir("c/WORK/.cache");
        makeFile("c/WORK/readme.txt", "read me");
        makeFile("c/WORK/My Documents.markdown", std::string(5000, 'd'));
        makeFile("c/WORK/.bashrc", "x");
        for (int i = 0; i < 30; ++i) makeFile("c/WORK/F" + std::to_string(i) + ".C", "c");
    }

    PanelsShown capture(unsigned readsBefore) {
        PanelsShown shown{};
        shown.rows = screenRows();
        for (int side = 0; side < 2; ++side) {
            const Panel& panel = state.panels[side];
            // An empty panel still has one record worth comparing, the empty one, so at least one
            // is copied.
            unsigned records = panel.entryCount > 0 ? panel.entryCount : 1;
            shown.records[side].assign(panel.entries[0].text, records * sizeof(DirEntry));
            shown.entryCount[side] = panel.entryCount;
            shown.totalBytes[side] = panel.totalBytes;
            shown.bottomIndex[side] = panel.bottomIndex;
        }
        shown.activeSide = state.activeSide;
        shown.cursorRow = state.cursorRow;
        shown.cursorColumn = state.cursorColumn;
        // The call counter keeps running through a test, so the value taken before the loads is
        // subtracted.
        shown.reads = tb::callCount("DosFindFirst") - readsBefore;
        return shown;
    }

    // Both panels on folder, read the way they were before the sharing: each on its own.
    PanelsShown readEachPanel() {
        unsigned before = tb::callCount("DosFindFirst");
        // Right goes first so that the left panel ends up active, as it does after
        // rereadBothPanels(LEFT_PANEL); in the other order the active side would differ between
        // the two captures.
        activatePanel(RIGHT_PANEL);
        loadPanel(RIGHT_PANEL);
        activatePanel(LEFT_PANEL);
        loadPanel(LEFT_PANEL);
        return capture(before);
    }

    PanelsShown rereadBoth() {
        unsigned before = tb::callCount("DosFindFirst");
        rereadBothPanels(LEFT_PANEL);
        return capture(before);
    }

    void showFolder(const std::string& folder) {
        configureDrives("C=" + driveC(), folder);
        // A path kept from an earlier folder would send a panel there instead of to the new
        // current directory, so both are emptied.
        state.panels[LEFT_PANEL].path[0] = state.panels[RIGHT_PANEL].path[0] = '\0';
        drawScreenFrame();
        queryCurrentPath();
    }
};

// The number of reads is left out, being the one field that is meant to differ.
void expectSameShown(const PanelsShown& shared, const PanelsShown& separate) {
    EXPECT_EQ(shared.rows, separate.rows);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(shared.records[side], separate.records[side]) << side;
        EXPECT_EQ(shared.entryCount[side], separate.entryCount[side]) << side;
        EXPECT_EQ(shared.totalBytes[side], separate.totalBytes[side]) << side;
        EXPECT_EQ(shared.bottomIndex[side], separate.bottomIndex[side]) << side;
    }
    EXPECT_EQ(shared.activeSide, separate.activeSide);
    EXPECT_EQ(shared.cursorRow, separate.cursorRow);
    EXPECT_EQ(shared.cursorColumn, separate.cursorColumn);
}

TEST_F(SharedListingTest, OneFolderInBothPanelsIsReadOnceAndShownAsTwoReadsShowIt) {
    fillFolder();
    // A long listing, a folder with just the parent entry, and a drive root, which has no parent
    // entry.
    for (const std::string& folder : {driveC() + "/WORK", driveC() + "/WORK/SUB", driveC()}) {
        SCOPED_TRACE(folder);
        showFolder(folder);
        PanelsShown separate = readEachPanel();
        PanelsShown shared = rereadBoth();
        EXPECT_EQ(separate.reads, 2u);
        EXPECT_EQ(shared.reads, 1u);
        expectSameShown(shared, separate);
    }
}

TEST_F(SharedListingTest, AnEmptyRootInBothPanelsGivesBothTheEmptyRecord) {
    showFolder(driveC());
    // The x bytes make sure that a record left from an earlier load cannot pass for one written by
    // this reread.
    std::memset(state.panels[RIGHT_PANEL].entries, 'x', sizeof(DirEntry));
    PanelsShown shared = rereadBoth();
    EXPECT_EQ(shared.reads, 1u);
    EXPECT_EQ(shared.entryCount[RIGHT_PANEL], 0);
    EXPECT_EQ(shared.records[RIGHT_PANEL], shared.records[LEFT_PANEL]);
    PanelsShown separate = readEachPanel();
    expectSameShown(shared, separate);
}

TEST_F(SharedListingTest, DifferentFoldersAreEachRead) {
    fillFolder();
    showFolder(driveC() + "/WORK");
    // With a path of its own the right panel shows SUB while the left shows WORK, so neither can
    // take the other's records and two searches are needed.
    std::strcpy(state.panels[RIGHT_PANEL].path, "C:\\WORK\\SUB");
    PanelsShown shown = rereadBoth();
    EXPECT_EQ(shown.reads, 2u);
    EXPECT_EQ(shown.entryCount[RIGHT_PANEL], 1);  // ..
    EXPECT_GT(shown.entryCount[LEFT_PANEL], 30);
}

TEST_F(SharedListingTest, AFullPanelIsSharedButAFolderLargerThanAPanelIsReadTwiceWithItsMessage) {
    // Exactly as many entries as a panel holds (the folder's own entry and
    // its parent included), then one more.
    makeDir("c/MANY");
    std::string folder = driveC() + "/MANY";
    // Makes 65534 files; with the parent entry that is 65535, exactly the capacity, so the listing
    // is complete and can still be shared.
    for (unsigned i = 0; i + 1 < PANEL_CAPACITY; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/F%06u", i);
        int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    showFolder(folder);
    PanelsShown full = rereadBoth();
    EXPECT_EQ(full.reads, 1u);
    EXPECT_EQ(full.entryCount[LEFT_PANEL], PANEL_CAPACITY);
    EXPECT_EQ(full.records[LEFT_PANEL], full.records[RIGHT_PANEL]);

    // This file brings the entries to 65536, one more than a panel holds, and from here on each
    // side is read separately.
    makeFile("c/MANY/G000000", "");
    unsigned before = tb::callCount("DosFindFirst");
    // Each read halts in a message box, so the reread runs as a program that can be resumed after
    // a key.
    tb::startProgram([&] { rereadBothPanels(LEFT_PANEL); });
    // Each read tells the user, as two reads always did.
    for (int read = 0; read < 2; ++read) {
        // The first key lets the left or right read finish and brings the program to the box of
        // the other; the second key lets it run to its end.
        ASSERT_TRUE(tb::programRunning()) << read;
        EXPECT_NE(tb::rowText(11).find("1 entries not shown (limit 65535)"), std::string::npos);
        tb::pushKey('x');
        tb::resume();
    }
    ASSERT_FALSE(tb::programRunning());
    EXPECT_EQ(tb::callCount("DosFindFirst") - before, 2u);
}

}  // namespace
