#!/usr/bin/env bash
# Down pressed 65,534 times as fast as the terminal takes the keys (a held key
# repeating faster than any keyboard) in a folder of 65,535 entries, from the
# first key to the screen settled with the bar on the last entry; beside nnn
# given the same keys in the same folder when it is installed (or can be from
# the distribution's packages). Whole processes in a pseudo terminal of
# 80 x 25, paired runs (RUNS, default 5).
#
# Usage: bench/held_down.sh [build folder]   (default: build)
RUNS="${RUNS:-5}"
source "$(dirname "$0")/common.sh"
make_tree listing "$work/entries"
if have_tool nnn nnn; then
    harness flood "$program" "$work/entries" "$runs" '\x1b[B' 65534 -- nnn
else
    echo "nnn is not installed and cannot be installed here: the program alone"
    harness flood "$program" "$work/entries" "$runs" '\x1b[B' 65534
fi
