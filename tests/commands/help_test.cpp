// Help: the configuration file opened in the editor behind a wait box.
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/state.h"
#include "tests/support/config_fixture.h"
#include "tests/support/scoped_variable.h"

namespace {

class HelpCommandTest : public ConfigFileTest {};

TEST_F(HelpCommandTest, EditStartsTheEditorWithThePathAfterItsWaitBox) {
    // An editor setting with an option is shell text: no program is looked up
    // on this machine's PATH, so no editor needs to be installed.
    ScopedVariable visual("VISUAL", "vi -n");
    useConfig("af01: wc\n");
    std::string during;
    size_t sessionsDuringSleep = 99;
    tb::onSleep([&](ULONG) {
        during = row(11) + "|" + row(12);
        sessionsDuringSleep = tb::sessions().size();
    });

    editConfiguration();

    EXPECT_EQ(tb::sleeps(), std::vector<ULONG>{1000});
    EXPECT_NE(during.find("please wait"), std::string::npos) << during;
    EXPECT_NE(during.find("loading configuration file..."), std::string::npos) << during;
    EXPECT_EQ(sessionsDuringSleep, 0u);  // the editor starts after the second
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, "e.exe");
    EXPECT_EQ(tb::sessions()[0].pgmInputs, configFile());
    EXPECT_EQ(tb::sessions()[0].buildResult, 0);
    ASSERT_FALSE(tb::sessions()[0].command.argv.empty());
    EXPECT_EQ(tb::sessions()[0].command.argv.back(), configFile());  // the file as one argument
    EXPECT_EQ(row(11).find("please wait"), std::string::npos);
}

}  // namespace
