#!/usr/bin/env bash
# Find with no match (F4, a pattern typed, Enter) over a drive of 100,000
# files in 1,111 folders, beside "find -iname"; timed from Enter to the
# result. Whole processes, paired runs.
#
# Usage: bench/find_vs_find.sh [build folder]   (default: build)
source "$(dirname "$0")/common.sh"
make_tree tree "$work/drive/SRC"
harness command Find F4 "$program" "$work/drive" "$runs" --then 'NOSUCH.XYZ\r' \
    -- find "$work/drive" -iname NOSUCH.XYZ
