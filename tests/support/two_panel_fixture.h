// A fixture whose two panels show folders of drive C:.
#pragma once

#include <string>

#include "core/state.h"
#include "panels/display.h"
#include "tests/support/fixture.h"

class TwoPanelTest : public KorvanelTest {
protected:
    // Both panels list driveC()/<folder>, the left one active with its bar on row 3.
    void showPanels(const std::string& leftFolder, const std::string& rightFolder) {
        configureDrives("C=" + driveC(), driveC() + "/" + rightFolder);
        drawScreenFrame();
        queryCurrentPath();
        activatePanel(RIGHT_PANEL);
        loadPanel(RIGHT_PANEL);
        activatePanel(LEFT_PANEL);
        std::string left = "C:\\" + leftFolder;
        state.lastReturnCode = DosChDir(left.c_str(), 0);
        ASSERT_EQ(state.lastReturnCode, 0);
        queryCurrentPath();
        activatePanel(LEFT_PANEL);
        loadPanel(LEFT_PANEL);
    }
};
