// Every level of a tree walk holds open directories (its level of the current
// directory and its search), so the usual soft limit of 1,024 open files would
// end a walk some 500 levels deep. The hard limit is what the system allows us.
#include <sys/resource.h>

#include "platform/host/hostfs_internal.h"

void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}
