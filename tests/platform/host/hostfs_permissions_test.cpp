// Folders the user may not enter or read, seen by a user who is not root.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os2.h"
#include "tests/support/fixture.h"

namespace {

class HostPermissions : public KorvanelTest {
protected:
    // Runs check as an ordinary user (in a child process when the tests run as
    // root) and returns its exit status.
    int asOrdinaryUser(int (*check)()) {
        if (geteuid() != 0) return check();
        ::chmod(root().c_str(), 0755);
        ::chmod(driveC().c_str(), 0755);
        pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
            _exit(check());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
    }
};

TEST_F(HostPermissions, AFolderThatMayNotBeEnteredIsRefusedAndOneThatMayNotBeReadIsEntered) {
    makeDir("c/LOCKED");
    makeDir("c/PASS");
    ::chmod((driveC() + "/LOCKED").c_str(), 0600);  // no search permission
    ::chmod((driveC() + "/PASS").c_str(), 0311);    // search, but no reading
    int status = asOrdinaryUser([]() -> int {
        if (DosChDir("LOCKED", 0) != ERROR_ACCESS_DENIED) return 1;
        if (DosChDir("PASS", 0) != NO_ERROR) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
