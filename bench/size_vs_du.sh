#!/usr/bin/env bash
# Size (F3 on a tree of 100,000 files in 1,111 folders) beside "du -s -B1",
# from the key press to the result box. Whole processes, paired runs.
#
# Usage: bench/size_vs_du.sh [build folder]   (default: build)
source "$(dirname "$0")/common.sh"
make_tree tree "$work/drive/SRC"
harness command Size F3 "$program" "$work/drive" "$runs" --expect allocated \
    -- du -s -B1 "$work/drive/SRC"
