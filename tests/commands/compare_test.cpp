// Comp: what each panel lacks or holds older gets tagged on the other side;
// the lists in memory only; the message when nothing differs.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <random>

#include "commands/commands.h"
#include "panels/cursor.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

// Compared with the trimmed first line of the box, so it must match the message letter for letter.
const std::string IDENTICAL = "the directories appear to be identical";

// Starts each test with four empty folders, two below drive C and two that are the roots of drives
// D and E. The helpers file and folder are public because the functions in the case table are not
// members and reach them through a CompareTest reference.
class CompareTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        makeDir("d");
        makeDir("e");
        makeDir("c/L");
        makeDir("c/R");
        configureDrives("C=" + driveC() + ";D=" + root() + "/d;E=" + root() + "/e", driveC());
    }

public:
    // Files and folders of the cases, modified on 31 December 1999 at 23:minute.
    void file(const std::string& path, const std::string& content, int minute, int second = 0) {
        makeFile(path, content);
        // The time is set after the content is written, since writing would change it again.
        setModified(path, 1999, 12, 31, 23, minute, second);
    }
    void folder(const std::string& path, int minute = 1) {
        makeDir(path);
        setModified(path, 1999, 12, 31, 23, minute);
    }
};

// One row of the table: files builds the folders before the panels read them. The expected names
// are in panel order, because taggedNames returns them that way and the vectors are compared
// element by element.
struct CompareCase {
    const char* what;
    std::function<void(CompareTest&)> files;
    const char* leftPath;
    const char* rightPath;
    Names leftTagged;
    Names rightTagged;
};

class CompareCases : public CompareTest {
protected:
    // Runs one case: make the files, list them, put stale tags on everything but the parent
    // entries, compare, then check marks, counts, message and colours. The files must exist before
    // showPanels, which loads the lists.
    void check(const CompareCase& c) {
        SCOPED_TRACE(c.what);
        c.files(*this);
        showPanels(c.leftPath, c.rightPath);
        // Tags from before the comparison never survive it.
        for (PanelSide side : {LEFT_PANEL, RIGHT_PANEL})
            for (const std::string& name : names(side))
                if (name != "..") tag(side, name);
        auto boxes = run(compareDirectories);
        EXPECT_EQ(taggedNames(LEFT_PANEL), c.leftTagged);
        EXPECT_EQ(taggedNames(RIGHT_PANEL), c.rightTagged);
        // The count is stored apart from the marks, so it is checked separately; stale tags left
        // in it would show here.
        EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, int16_t(c.leftTagged.size()));
        EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, int16_t(c.rightTagged.size()));
        // A box is expected exactly when neither side ends up with a tag; otherwise the command
        // must finish without asking for input.
        if (c.leftTagged.empty() && c.rightTagged.empty()) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].first, IDENTICAL);
            EXPECT_EQ(boxes[0].colour, state.colours.infoColour);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The panels show the new tags.
        for (PanelSide side : {LEFT_PANEL, RIGHT_PANEL}) {
            const Panel& panel = state.panels[side];
            // A panel shows 19 entries, the first on screen row 3. The bar is expected still on
            // the first entry of the active panel, where showPanels put it, and has its own pair
            // of colours.
            for (unsigned i = 0; i < panel.entryCount && i < 19; ++i) {
                bool tagged = panel.entries[i].text[ENTRY_TAG] == TAG_MARK;
                bool bar = side == state.activeSide && i == 0;
                BYTE colour = bar ? (tagged ? state.colours.taggedCursorColour : state.colours.cursorColour)
                                  : (tagged ? state.colours.taggedColour : state.colours.panelColour);
                EXPECT_EQ(tb::attributeAt(3 + i, 1 + 40 * side), colour) << side << " row " << 3 + i;
            }
        }
    }
};

TEST_F(CompareCases, EveryCaseOfTheComparison) {
    const CompareCase cases[] = {
        {"both panels on the same directory",
         [](CompareTest& t) { t.file("c/L/A.TXT", "a", 1); t.folder("c/L/SUB"); },
         "C:\\L", "C:\\L", {}, {}},
        {"a file on one side only",
         [](CompareTest& t) {
             t.file("c/L/ONLY.TXT", "o", 1);
             t.file("c/L/BOTH.TXT", "b", 1);
             t.file("c/R/BOTH.TXT", "b", 1);
         },
         "C:\\L", "C:\\R", {"only.txt"}, {}},
        {"the same minute with different sizes",
         [](CompareTest& t) {
             // Sizes 1 and 6 and seconds 2 and 58 differ, yet both files are of 23:05, so neither
             // counts as newer.
             t.file("c/L/SAME.TXT", "a", 5, 2);
             t.file("c/R/SAME.TXT", "abcdef", 5, 58);
         },
         "C:\\L", "C:\\R", {}, {}},
        {"the left one a minute later",
         [](CompareTest& t) {
             t.file("c/L/NEW.TXT", "n", 6);
             t.file("c/R/NEW.TXT", "n", 5);
         },
         "C:\\L", "C:\\R", {"new.txt"}, {}},
        {"the right one a minute later",
         [](CompareTest& t) {
             t.file("c/L/NEW.TXT", "n", 5);
             t.file("c/R/NEW.TXT", "n", 6);
         },
         "C:\\L", "C:\\R", {}, {"new.txt"}},
        {"a file and a directory of the same name",
         [](CompareTest& t) {
             // The same name does not pair a file with a directory: each is missing on the other
             // side and both get tagged.
             t.file("c/L/NAME", "f", 1);
             t.folder("c/R/NAME");
         },
         "C:\\L", "C:\\R", {"name"}, {"NAME"}},
        {"a root and a subdirectory",
         [](CompareTest& t) {
             // The left panel has a parent entry and the root on the right has none, yet that
             // entry is not tagged while it is the first.
             t.file("d/FILE.TXT", "f", 1);
             t.file("c/L/FILE.TXT", "f", 1);
         },
         "C:\\L", "D:\\", {}, {}},
        {"a parent entry that is not the first entry",
         [](CompareTest& t) {
             // "-" sorts before ".", so "-X" pushes the parent entry off the first place, and
             // there it is tagged like any entry the other side lacks.
             t.folder("c/L/-X");
         },
         "C:\\L", "D:\\", {"-X", ".."}, {}},
        {"one panel empty",
         [](CompareTest& t) {
             t.file("c/L/A.TXT", "a", 1);
             t.file("c/L/B.DOC", "b", 1);
             t.folder("c/L/SUB");
         },
         "D:\\", "C:\\L", {}, {"SUB", "b.doc", "a.txt"}},
        {"two empty panels", [](CompareTest&) {}, "D:\\", "E:\\", {}, {}},
    };
    for (const CompareCase& c : cases) {
        check(c);
        // Each case must start from empty folders and a fresh backend. The error code keeps
        // remove_all from throwing, and the drives are configured again because install() leaves
        // the host file system to a separate step.
        std::error_code ignored;
        for (const char* folder : {"c/L", "c/R", "d", "e"}) {
            std::filesystem::remove_all(root() + "/" + folder, ignored);
            makeDir(folder);
        }
        tb::install();
        configureDrives("C=" + driveC() + ";D=" + root() + "/d;E=" + root() + "/e", driveC());
    }
}

// Records of the listing's form, built directly: kind, name, extension and time.
DirEntry record(char kind, const std::string& name, const std::string& extension, unsigned minute) {
    DirEntry entry;
    std::memset(&entry, 0, sizeof entry);
    // With 'b', "N0007", ".TXT" and 2 the fields are "bN0007   .TXT", a size of 1, "07-03-89" and
    // "14:02". The widths pad but do not cut, so a name over 8 characters would shift the later
    // columns. Only the minute makes one record newer than another.
    std::snprintf(entry.text, sizeof entry.text, "%c%-8s%-4s\xB3%9u\xB3%02u-%02u-%02u\xB3%02u:%02u", kind,
                  name.c_str(), extension.c_str(), 1u, 7u, 3u, 89u, 14u, minute);
    return entry;
}

// The lookup as a plain scan from index 0 that takes the first equal key.
const DirEntry* scanFor(const Panel& panel, const DirEntry* entry) {
    for (unsigned i = 0; i < panel.entryCount; ++i)
        if (compareEntryKeys(&panel.entries[i], entry) == 0) return &panel.entries[i];
    // Null means that the other panel lacks the entry.
    return nullptr;
}

TEST_F(CompareTest, TheIndexedLookupTagsExactlyWhatAScanWould) {
    // The folders are empty; the lists are then replaced in memory, so the expected tags can only
    // come out if the command works from those lists and not from the disk.
    showPanels("C:\\L", "C:\\R");
    std::mt19937 random(7);
    // Names in one directory are unique (the left list); the right one also
    // holds repeated keys, where the first by index is the one that counts.
    auto fill = [&](Panel& panel, unsigned count, bool unique) {
        panel.entryCount = uint16_t(count);
        for (unsigned i = 0; i < count; ++i) {
            char name[16];
            // The left names run from N0000 to N2499 without a repeat. The right ones are drawn
            // from 3000 numbers, which gives repeats as well as names from N2500 up that the left
            // cannot hold.
            std::snprintf(name, sizeof name, "N%04u", unique ? i : unsigned(random() % 3000));
            const char* extensions[] = {"", ".A", ".TXT"};
            // The order in which these random() calls are evaluated is unspecified in C++, so
            // another compiler may build other lists from the same seed. The test allows for that
            // by deriving the expected tags from the lists themselves.
            panel.entries[i] = record(random() % 4 == 0 ? 'A' : 'b', name, extensions[random() % 3],
                                      unsigned(random() % 3));
            if (random() % 5 == 0) panel.entries[i].text[ENTRY_TAG] = TAG_MARK;
        }
        // Deliberately unrelated to the marks just set: the command has to store a new count, not
        // adjust the old one.
        panel.taggedCount = 99;
    };
    Panel& left = state.panels[LEFT_PANEL];
    Panel& right = state.panels[RIGHT_PANEL];
    fill(left, 2500, true);
    fill(right, 2700, false);

    // The expected tags, by the plain scan.
    std::vector<char> leftTags(left.entryCount, 0), rightTags(right.entryCount, 0);
    // Worked out before the command runs, since the command changes the tags in these same lists.
    // When the right one is newer, only the matched entry is tagged; later repeats of its key stay
    // untagged.
    for (unsigned i = 0; i < left.entryCount; ++i) {
        const DirEntry* match = scanFor(right, &left.entries[i]);
        if (!match) { leftTags[i] = 1; continue; }
        uint32_t a, b;
        entryTimestamp(&left.entries[i], &a);
        entryTimestamp(match, &b);
        if (a > b) leftTags[i] = 1;
        else if (b > a) rightTags[unsigned(match - right.entries)] = 1;
    }
    // Here repeats count one by one: each right entry whose key the left lacks is tagged.
    for (unsigned i = 0; i < right.entryCount; ++i)
        if (!scanFor(left, &right.entries[i])) rightTags[i] = 1;

    EXPECT_TRUE(run(compareDirectories).empty());
    unsigned leftCount = 0, rightCount = 0;
    for (unsigned i = 0; i < left.entryCount; ++i) {
        EXPECT_EQ(left.entries[i].text[ENTRY_TAG] == TAG_MARK, leftTags[i] == 1) << "left " << i;
        leftCount += leftTags[i];
    }
    for (unsigned i = 0; i < right.entryCount; ++i) {
        EXPECT_EQ(right.entries[i].text[ENTRY_TAG] == TAG_MARK, rightTags[i] == 1) << "right " << i;
        rightCount += rightTags[i];
    }
    // Guards against lists that happen to need no tags, with which the checks above would prove
    // little.
    EXPECT_GT(leftCount, 0u);
    EXPECT_GT(rightCount, 0u);
    EXPECT_EQ(left.taggedCount, int16_t(leftCount));
    EXPECT_EQ(right.taggedCount, int16_t(rightCount));
}

TEST_F(CompareTest, TwoFullPanelsAreComparedWithEveryEntryAccountedFor) {
    showPanels("C:\\L", "C:\\R");
    Panel& left = state.panels[LEFT_PANEL];
    Panel& right = state.panels[RIGHT_PANEL];
    left.entryCount = right.entryCount = PANEL_CAPACITY;
    for (unsigned i = 0; i < PANEL_CAPACITY; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "F%05u", i);
        // The right list in reverse order; every third entry newer on the left,
        // every fifth name only on the right.
        left.entries[i] = record('b', name, ".DAT", i % 3 == 0 ? 2 : 1);
        // Index i holds number PANEL_CAPACITY - 1 - i, so equal names sit at mirrored places; the
        // letter G makes a name that the left never has.
        std::snprintf(name, sizeof name, i % 5 == 0 ? "G%05u" : "F%05u", PANEL_CAPACITY - 1 - i);
        right.entries[i] = record('b', name, ".DAT", 1);
    }
    EXPECT_TRUE(run(compareDirectories).empty());
    unsigned expectedLeft = 0, expectedRight = 0;
    for (unsigned i = 0; i < PANEL_CAPACITY; ++i) {
        // The partner of left entry i would be at the mirrored index, which holds a G name when
        // divisible by 5. With a capacity of 10, left entry 4 looks to right index 5, finds G00004
        // there and so is tagged as missing.
        bool onRight = (PANEL_CAPACITY - 1 - i) % 5 != 0;
        bool leftTagged = !onRight || i % 3 == 0;
        EXPECT_EQ(left.entries[i].text[ENTRY_TAG] == TAG_MARK, leftTagged) << i;
        expectedLeft += leftTagged;
        // Right entries are never newer, being of minute 1 against 1 or 2, so only the G names are
        // tagged.
        bool rightOnly = i % 5 == 0;
        EXPECT_EQ(right.entries[i].text[ENTRY_TAG] == TAG_MARK, rightOnly) << i;
        expectedRight += rightOnly;
    }
    // Both sides are cut to 16 unsigned bits, so a count above 32767 would still compare equal
    // when held in a signed 16-bit field.
    EXPECT_EQ(uint16_t(left.taggedCount), uint16_t(expectedLeft));
    EXPECT_EQ(uint16_t(right.taggedCount), uint16_t(expectedRight));
}

}  // namespace
