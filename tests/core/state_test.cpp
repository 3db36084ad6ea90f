// ProgramState and its defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "core/state.h"
#include "tests/support/fixture.h"

namespace {

// Pins the memory layout of the program state and the values it starts with. The layout checks are
// static_asserts, so a field that changes width or sign stops the build and nothing is left to
// test at run time. The defaults are checked at run time: the shared state is cleared,
// initDefaults fills it, and fields are compared with literal values.
TEST(StateLayout, FieldsHaveTheirWidthsAndSignedness) {
    static_assert(sizeof(DirEntry) == 40);
    static_assert(sizeof state.panels[0].path == 80);
    // Comparing types rather than sizes catches a change of sign: uint16_t and int16_t are both
    // two bytes wide, so sizeof would accept either.
    static_assert(std::is_same_v<decltype(state.panels[0].entryCount), uint16_t>);
    static_assert(std::is_same_v<decltype(state.panels[0].taggedCount), int16_t>);
    static_assert(std::is_same_v<decltype(state.panels[0].topIndex), uint16_t>);
    static_assert(std::is_same_v<decltype(state.panels[0].bottomIndex), uint16_t>);
    static_assert(std::is_same_v<decltype(state.cursorRow), uint16_t>);
    static_assert(std::is_same_v<decltype(state.settings.confirmErase), int16_t>);
    static_assert(std::is_same_v<decltype(state.history.historyIndex), int16_t>);
    static_assert(sizeof state.settings.openCommand == 75);
    static_assert(sizeof state.settings.userCommands == 12 * 75);
    static_assert(sizeof state.settings.configPath == 80);
    static_assert(sizeof state.history.historySlots == 20 * 81);
    static_assert(sizeof state.userCommandBuffer == 256);
    static_assert(sizeof state.scratchPath == 256);
    static_assert(sizeof state.waitSave == 4 * 84);
    static_assert(sizeof state.currentCell == 2);
    // Ten bytes when the structure is packed, twelve when its four-byte time field is aligned;
    // either is accepted.
    static_assert(sizeof(KBDKEYINFO) == 10 || sizeof(KBDKEYINFO) == 12);
    static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);
    SUCCEED();
}

TEST(StateDefaults, InitDefaultsSetsEveryNonZeroDefault) {
    // The tests share one state, so it is cleared first; otherwise values left by an earlier test
    // could pass for defaults.
    clearProgramState();
    initDefaults();
    EXPECT_EQ(state.startData.Length, 30);
    EXPECT_EQ(state.startData.Related, 0);
    EXPECT_EQ(state.startData.FgBg, 0);
    EXPECT_EQ(state.startData.InheritOpt, 1);
    EXPECT_EQ(state.startData.PgmName, nullptr);
    EXPECT_EQ(state.activeSide, LEFT_PANEL);
    // Row and column 99 lie outside the 25 by 80 screen, so the start position matches no real
    // cell.
    EXPECT_EQ(state.cursorRow, 99);
    EXPECT_EQ(state.cursorColumn, 99);
    EXPECT_EQ(state.mouseReadWait, 0);
    EXPECT_EQ(state.keyboardWait, 1);
    EXPECT_EQ(state.commandLine.commandReadLength, 80);
    EXPECT_EQ(state.settings.treeAttributes, 0x10);
    EXPECT_EQ(state.settings.listAttributes, 0x37);
    EXPECT_EQ(state.settings.confirmErase, 1);
    EXPECT_EQ(state.settings.plusTagsDirectories, 0);
    EXPECT_STREQ(state.settings.openCommand, "");
    const ColourScheme expected{0x67, 0x17, 0x1E, 0x6E, 0x1E, 0x71, 0x4F, 0x3F};
    EXPECT_EQ(std::memcmp(&state.colours, &expected, sizeof expected), 0);
    // Everything else keeps its zero start value.
    EXPECT_EQ(state.history.historyIndex, 0);
    EXPECT_STREQ(state.history.historySlots[7], "");
    EXPECT_STREQ(state.panels[0].path, "");
    EXPECT_EQ(state.panels[1].entryCount, 0);
    EXPECT_EQ(state.lastReturnCode, 0);
    EXPECT_STREQ(state.settings.userCommands[11], "");
}

}  // namespace
