#!/usr/bin/env bash
# Size, Find and Erase on one processor (taskset -c 0): the program, the tool
# and the harness pinned to processor 0, so that helper threads can gain
# nothing and cost what they cost. Runs bench/size_vs_du.sh,
# bench/find_vs_find.sh and bench/erase_vs_rm.sh with ONE_CORE=1.
#
# Usage: bench/one_core.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")"
for script in size_vs_du.sh find_vs_find.sh erase_vs_rm.sh; do
    echo "== $script"
    ONE_CORE=1 ./"$script" "$@"
done
