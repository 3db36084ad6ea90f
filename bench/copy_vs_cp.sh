#!/usr/bin/env bash
# Copy (F5) of a tree of 100,000 files in 1,111 folders into the other
# panel's folder, beside "cp -a" of it (cp -a also keeps extended
# attributes, as Copy does); the target is removed before each run, outside
# the timing. Timed from the key press to the panels shown again. Whole
# processes, paired runs (RUNS, default 5).
#
# Usage: bench/copy_vs_cp.sh [build folder]   (default: build)
RUNS="${RUNS:-5}"
source "$(dirname "$0")/common.sh"
make_tree tree "$work/drive/SRC"
mkdir "$work/drive/ZDST"
prepare="rm -rf '$work/drive/ZDST/SRC' '$work/cp' && sync"
# The right panel goes to ZDST (Tab, CD ZDST, Tab); the left one shows the
# drive's root with SRC under the bar.
harness command Copy F5 "$program" "$work/drive" "$runs" --prepare "$prepare" \
    --made "$work/drive/ZDST/SRC/D9/S9/T9/F099.TXT" \
    --before '\t' --before 'cd zdst\r' --before '\t' \
    -- cp -a "$work/drive/SRC" "$work/cp"
