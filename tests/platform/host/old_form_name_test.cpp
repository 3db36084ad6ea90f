// Which names are of the old form: one to eight of A-Z 0-9 _ - ~, optionally
// a full stop and one to three more; upper case only.
#include <string>
#include <vector>

#include "platform/host/short_names.h"
#include "gtest/gtest.h"

namespace {

TEST(OldFormName, NamesAndExtensionsOfEveryLength) {
    struct Case {
        const char* name;
        bool oldForm;
    };
    const std::vector<Case> cases = {
        {"", false},          {"A", true},           {"ABCDEFGH", true},   {"ABCDEFGHI", false},
        {"A.B", true},        {"A.BCD", true},       {"A.BCDE", false},    {".A", false},
        {"A.", false},        {"A..B", false},       {"A.B.C", false},     {"a", false},
        {"A B", false},       {"~-_", true},         {"ABCDEFGH.TXT", true},
        {"ABCDEFGHI.TX", false}, {"A.B~", true},     {"A.~-_", true},      {".", false},
        {"..", false},        {"README.txt", false}, {"MYDOCU~1", true},   {"F0.T", true},
        {"A/B", false},       {"A.B/", false},       {"12345678.123", true}, {"1234567.1234", false},
    };
    for (const Case& c : cases) EXPECT_EQ(hostfs::isOldFormName(c.name), c.oldForm) << c.name;
}

}  // namespace
