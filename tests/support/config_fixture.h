// A configuration file of the test's own, named by configPath.
#pragma once

#include <cstring>
#include <string>

#include "core/state.h"
#include "tests/support/fixture.h"

class ConfigFileTest : public KorvanelTest {
protected:
    std::string configFile() const { return root() + "/korvanel.ini"; }

    void useConfig(const std::string& content) {
        makeFile("korvanel.ini", content);
        ASSERT_LT(configFile().size(), sizeof state.settings.configPath);
        std::strcpy(state.settings.configPath, configFile().c_str());
    }

    // With a program started that reports an error: its message box row while
    // it waits for a key; Enter then answers it and the program ends.
    void answerMessageBox(std::string& box) {
        ASSERT_TRUE(tb::programRunning()) << "the message waits for a key";
        box = row(11);
        tb::pushKey('\r', SCAN_ENTER);
        tb::resume();
        EXPECT_FALSE(tb::programRunning());
    }
    // What the error box shows of "error with <path>": its first 40 characters.
    static std::string errorWith(const std::string& path) {
        return ("error with " + path).substr(0, 40);
    }
};
