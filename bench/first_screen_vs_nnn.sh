#!/usr/bin/env bash
# The first full screen of the program started in a folder of 13,500 and of
# 65,535 entries (both panels show it) beside nnn's first screen in the same
# folder, both in a pseudo terminal of 80 x 25, each timed from the start of
# its process to the last byte of its first screen (the program's banner
# sleep taken off); and the peak resident memory of both. Then the part of
# the program's time that does not grow with the folder: its first screen in
# an empty folder. Whole processes, paired runs (RUNS, default 11). nnn is
# installed from the distribution's packages when it is missing and apt-get
# can be used; otherwise the script says so and ends.
#
# Usage: bench/first_screen_vs_nnn.sh [build folder]   (default: build)
source "$(dirname "$0")/common.sh"
have_tool nnn nnn || { echo "skipped: nnn is not installed and cannot be installed here"; exit 0; }
for count in 13500 65535; do
    make_tree listing "$work/$count/entries" "$count"
    echo "$count entries:"
    harness first-screen "$program" "$work/$count/entries" "$runs" --tool-in-terminal -- nnn
    rm -rf "$work/$count"
done
mkdir -p "$work/empty/entries"
echo "an empty folder (the fixed part):"
harness first-screen "$program" "$work/empty/entries" "$runs" --tool-in-terminal -- nnn
