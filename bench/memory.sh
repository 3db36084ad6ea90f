#!/usr/bin/env bash
# Peak resident memory of the program on 13,500 and on 65,535 entries (both
# panels show them), and its resident memory after Size has walked 100,000
# files.
#
# Usage: bench/memory.sh [build folder]   (default: build)
source "$(dirname "$0")/common.sh"
for count in 13500 65535; do
    make_tree listing "$work/$count/entries" "$count"
    echo "$count entries:"
    harness memory "$program" "$work/$count/entries"
    rm -rf "$work/$count"
done
make_tree tree "$work/drive/SRC"
echo "Size of 100,000 files:"
harness memory "$program" "$work/drive" F3
