// A folder that another program removes while a panel shows it.
#include <unistd.h>

#include "panels/entry.h"
#include "panels/listing.h"
#include "platform/os2.h"
#include "tests/support/fixture.h"

namespace {

class RemovedFolder : public KorvanelTest {};

TEST_F(RemovedFolder, ItListsAsEmptyWithItsParentEntryInsteadOfEndingTheProgram) {
    makeDir("c/GONE");
    ASSERT_EQ(DosChDir("GONE", 0), NO_ERROR);
    ASSERT_EQ(::rmdir((driveC() + "/GONE").c_str()), 0);

    uint64_t total = 0;
    int exit = exitCodeOf([&] {
        uint16_t count = listDirectory(state.panels[0].entries, &total);
        ASSERT_EQ(count, 1);
        char name[FILE_NAME_SIZE];
        entryFileName(&state.panels[0].entries[0], name);
        EXPECT_STREQ(name, "..");
    });
    EXPECT_EQ(exit, -1);
    // The way out still works.
    EXPECT_EQ(DosChDir("..", 0), NO_ERROR);
    EXPECT_EQ(currentDirectory(), "");
}

}  // namespace
