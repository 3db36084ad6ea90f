// Searches of a folder that an earlier search has read: whatever changed in
// between is seen, whatever did not keeps its short name.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/host/hostfs.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

class HostReread : public KorvanelTest {
protected:
    // c/<folder> with three files.
    void makeFolder(const std::string& folder) {
        makeFile("c/" + folder + "/a.txt", "a");
        makeFile("c/" + folder + "/My Documents", "1");
        makeFile("c/" + folder + "/b.txt", "bb");
    }
    // Long enough that a read of a folder counts as up to date for as long
    // as its times do not move.
    static void letFoldersAge() { std::this_thread::sleep_for(std::chrono::milliseconds(120)); }
    // Makes folder current and searches it once.
    void enterAndRead(const std::string& folder) {
        ASSERT_EQ(DosChDir(("\\" + folder).c_str(), 0), NO_ERROR);
        ASSERT_EQ(listing(), (std::vector<std::string>{".", "..", "A.TXT", "B.TXT", "MYDOCU~1"}));
    }
    void SetUp() override {
        KorvanelTest::SetUp();
        makeFolder("sub");
        letFoldersAge();
        enterAndRead("SUB");
    }
    std::string sub(const std::string& folder = "sub") const { return driveC() + "/" + folder; }
    // The names a search delivers, sorted.
    static std::vector<std::string> listing(const char* pattern = "*.*") {
        auto names = searchNames(pattern);
        std::sort(names.begin(), names.end());
        return names;
    }
    timespec folderModified(const std::string& folder) const {
        struct stat status {};
        stat(sub(folder).c_str(), &status);
        return status.st_mtim;
    }
};

TEST_F(HostReread, AChangeBetweenTwoSearchesIsSeen) {
    struct Case {
        const char* folder;
        std::function<void()> make;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"made", [this] { makeFile("c/made/c.txt"); },
         {".", "..", "A.TXT", "B.TXT", "C.TXT", "MYDOCU~1"}},
        {"removed", [this] { fs::remove(sub("removed") + "/a.txt"); },
         {".", "..", "B.TXT", "MYDOCU~1"}},
        {"renamed",
         [this] { fs::rename(sub("renamed") + "/a.txt", sub("renamed") + "/d.txt"); },
         {".", "..", "B.TXT", "D.TXT", "MYDOCU~1"}},
        // The modification time set back by hand still leaves the change time moved.
        {"timeback",
         [this] {
             timespec before[2] = {{0, UTIME_OMIT}, folderModified("timeback")};
             makeFile("c/timeback/c.txt");
             ASSERT_EQ(utimensat(AT_FDCWD, sub("timeback").c_str(), before, 0), 0);
         },
         {".", "..", "A.TXT", "B.TXT", "C.TXT", "MYDOCU~1"}},
        {"deleted", [] { ASSERT_EQ(DosDelete("A.TXT", 0), NO_ERROR); },
         {".", "..", "B.TXT", "MYDOCU~1"}},
        {"mkdir", [] { ASSERT_EQ(DosMkDir("NEW", 0), NO_ERROR); },
         {".", "..", "A.TXT", "B.TXT", "MYDOCU~1", "NEW"}},
    };
    for (const Case& c : cases) makeFolder(c.folder);
    letFoldersAge();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string shortName(c.folder);
        std::transform(shortName.begin(), shortName.end(), shortName.begin(), ::toupper);
        enterAndRead(shortName);
        c.make();
        std::vector<std::string> textFiles;
        std::copy_if(c.expected.begin(), c.expected.end(), std::back_inserter(textFiles),
                     [](const std::string& name) { return name.ends_with(".TXT"); });
        // A name search, then the walk's search of the same folder.
        EXPECT_EQ(listing("*.TXT"), textFiles);
        EXPECT_EQ(listing(), c.expected);
        EXPECT_EQ(listing(), c.expected);
    }
}

TEST_F(HostReread, AnUnchangedFolderDeliversTheSameNamesWithTheEntriesPresentState) {
    EXPECT_EQ(listing("B*.*"), (std::vector<std::string>{"B.TXT"}));
    // A file's own change does not touch its folder; its record is still new.
    makeFile("c/sub/b.txt", "longer now");
    auto records = searchAll("*.*", 0x37);
    ASSERT_EQ(records.size(), 5u);
    for (const ListedName& record : records) {
        if (record.name == "B.TXT") {
            EXPECT_EQ(record.size, 10u);
        } else if (record.name == "MYDOCU~1") {
            EXPECT_EQ(record.size, 1u);
        }
    }
    EXPECT_EQ(sizeByInfo("MYDOCU~1"), 1u);
}

TEST_F(HostReread, AliasesKeepTheirEntriesAcrossRereads) {
    makeFile("c/sub/My Documentary", "22");
    EXPECT_EQ(listing(), (std::vector<std::string>{".", "..", "A.TXT", "B.TXT", "MYDOCU~1", "MYDOCU~2"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // Read again now that the folder is old, then searched without a change.
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        EXPECT_EQ(listing("MYDOCU*"), (std::vector<std::string>{"MYDOCU~1", "MYDOCU~2"}));
        EXPECT_EQ(sizeByInfo("MYDOCU~1"), 1u);
        EXPECT_EQ(sizeByInfo("MYDOCU~2"), 2u);
    }
    // A gone entry's alias fails; an entry made again under its host name gets
    // its name back, and no other entry ever takes it.
    fs::remove(sub() + "/My Documents");
    EXPECT_EQ(listing("MYDOCU*"), (std::vector<std::string>{"MYDOCU~2"}));
    USHORT rc = 0;
    sizeByInfo("MYDOCU~1", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    makeFile("c/sub/My Documents", "333");
    EXPECT_EQ(listing("MYDOCU*"), (std::vector<std::string>{"MYDOCU~1", "MYDOCU~2"}));
    EXPECT_EQ(sizeByInfo("MYDOCU~1"), 3u);
    EXPECT_EQ(sizeByInfo("MYDOCU~2"), 2u);
}

}  // namespace
