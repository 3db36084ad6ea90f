// Every level of a tree walk holds open directories (its level of the current
// directory and its search), so the usual soft limit of 1,024 open files would
// end a walk some 500 levels deep. The hard limit is what the system allows us.
#include "platform/host/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// Half the soft limit once it is known, else 0; threads that find it 0
// work it out alike.
std::atomic<int> helperCeiling{0};

int currentHelperCeiling() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return int(std::min<rlim_t>(limit.rlim_cur / 2, INT32_MAX));
}

}  // namespace

void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    helperCeiling = currentHelperCeiling();
}

namespace hostfs {

bool helperMayKeep(int fd) {
    int ceiling = helperCeiling.load();
    if (ceiling == 0) {
        ceiling = currentHelperCeiling();
        helperCeiling = ceiling;
    }
    return fd >= 0 && fd < ceiling;
}

}  // namespace hostfs
