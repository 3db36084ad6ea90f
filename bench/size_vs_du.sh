#!/usr/bin/env bash
# Size (F3 on a tree of 100,000 files in 1,111 folders) beside "du -s -B1",
# then beside "gdu -n -s" (which reads folders in parallel), from the key
# press to the result box. Whole processes, paired runs; the processor time of
# both is printed too. gdu is installed from the distribution's packages when
# it is missing and apt-get can be used, else its row is skipped. With
# ONE_CORE=1 everything runs on one processor.
#
# Usage: bench/size_vs_du.sh [build folder]   (default: build)
source "$(dirname "$0")/common.sh"
make_tree tree "$work/drive/SRC"
harness command Size F3 "$program" "$work/drive" "$runs" --expect allocated \
    -- du -s -B1 "$work/drive/SRC"
if have_tool gdu gdu; then
    harness command Size F3 "$program" "$work/drive" "$runs" --expect allocated \
        -- gdu -n -s "$work/drive/SRC"
else
    echo "gdu row skipped: gdu is not installed and cannot be installed here"
fi
