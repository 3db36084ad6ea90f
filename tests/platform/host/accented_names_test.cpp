// Short names keep the letters code page 437 holds, upper-cased by its own
// case pairs; only what it cannot hold goes into the ~N form. The short names
// (CP437) reach their host files (UTF-8) in every call, in either case.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/host/hostfs.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

class AccentedNames : public KorvanelTest {
protected:
    // The short name as the file manager shows and passes it: lower case.
    static std::string lowered(std::string name) {
        for (char& c : name) c = char(CpLowerCase(UCHAR(c)));
        return name;
    }
};

struct AccentCase {
    const char* host;       // UTF-8
    const char* shortName;  // CP437
};

const AccentCase ACCENT_CASES[] = {
    {"caf\xC3\xA9.txt", "CAF\x90.TXT"},                             // café: é has its É
    {"caf\xC3\xA9-\xC3\xBCn\xC3\xAF.txt", "CAF\x90-\x9AN\x8B.TXT"},  // café-ünï: ï has no capital
    {"\xC3\x84rger", "\x8ERGER"},                                    // Ärger: a capital stays
    {"stra\xC3\x9F" "e.doc", "STRA\xE1" "E.DOC"},                    // straße: ß has no capital
    {"\xCE\xA9mega.txt", "\xEAMEGA.TXT"},                            // Ωmega
    {"na\xC3\xAFve r\xC3\xA9sum\xC3\xA9.pdf", "NA\x8BVER~1.PDF"},   // naïve résumé: a blank
    {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xE4\xE8\xE0~1"},  // σοφία: ο and ί are not held
    {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "~1.TXT"},                      // 日本: nothing held
    {"\xEF\xAC\x81le", "LE~1"},                                      // ﬁle: the ligature is not held
    {"caf\xE9.txt", "CAF~1.TXT"},                                    // a Latin-1 byte is no UTF-8 letter
    {"\xC3\x89T\xC3\x89.md", "\x90T\x90~1.MD"},                      // ÉTÉ.md and été.md are
    {"\xC3\xA9t\xC3\xA9.md", "\x90T\x90~2.MD"},                      // case twins: aliases both
};

TEST_F(AccentedNames, ShortNamesKeepTheLettersCodePage437HoldsAndReachTheirFiles) {
    size_t size = 1;
    for (const AccentCase& c : ACCENT_CASES) makeFile(std::string("c/") + c.host, std::string(size++, 'x'));
    std::vector<std::string> expected;
    for (const AccentCase& c : ACCENT_CASES) expected.push_back(c.shortName);
    std::vector<std::string> listed = searchNames("*.*");
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    size = 1;
    for (const AccentCase& c : ACCENT_CASES) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(sizeByInfo(c.shortName), size);
        EXPECT_EQ(sizeByInfo(lowered(c.shortName).c_str()), size) << "the name as the panel shows it";
        ++size;
    }
}

// Typed in CP437, a name of the old form with its letters is a host name in
// UTF-8: MkDir makes it as typed, CD goes into it, a pattern finds it.
TEST_F(AccentedNames, TypedNamesWithTheLettersAreMadeFoundAndEnteredAsUtf8) {
    EXPECT_EQ(DosMkDir("\x90T\x90", 0), NO_ERROR);         // ÉTÉ
    EXPECT_EQ(DosMkDir("caf\x82", 0), NO_ERROR);           // café
    EXPECT_EQ(DosMkDir("CAF\x90", 0), ERROR_ACCESS_DENIED);  // the same name in capitals
    EXPECT_EQ(DosMkDir("x\xB3y", 0), ERROR_INVALID_NAME);  // a box line is no letter
    EXPECT_EQ(sortedHostNames(driveC()),
              (std::vector<std::string>{"caf\xC3\xA9", "\xC3\x89T\xC3\x89"}));
    EXPECT_EQ(DosChDir("CAF\x90", 0), NO_ERROR);
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/caf\xC3\xA9");
    EXPECT_EQ(currentDirectory(), "CAF\x90");
    EXPECT_EQ(DosChDir("\\", 0), NO_ERROR);
    EXPECT_EQ(searchNames("*F\x82"), (std::vector<std::string>{"CAF\x90"}));  // *fé finds CAFÉ
    EXPECT_EQ(searchNames("?T?"), (std::vector<std::string>{"\x90T\x90"}));   // ? is one letter
}

}  // namespace
