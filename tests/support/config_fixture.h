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
};
