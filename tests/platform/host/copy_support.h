// The base of the copy tests: drive C: and a second drive D: (root()/d), the
// host side of their folders, and data large enough to take several chunks.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

class TwoDriveTest : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        makeDir("d");
        configureDrives("C=" + driveC() + ";D=" + root() + "/d", driveC());
    }
    // The host names of a folder below root(), sorted.
    std::vector<std::string> hostNames(const std::string& folder) const {
        return sortedHostNames(root() + "/" + folder);
    }
    // What lstat says of an entry below root().
    struct stat statusOf(const std::string& path) const { return linkStatus(root() + "/" + path); }
    // Three whole chunks of the copy and a few bytes more, so that a copy can
    // fail at each of its writes and in the middle of the file.
    static std::string bigData() {
        std::string data(3 * 1024 * 1024 + 17, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 23);
        return data;
    }
};
