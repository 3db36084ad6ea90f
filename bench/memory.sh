#!/usr/bin/env bash
# Peak resident memory of the program on 13,500 entries (both panels show
# them), and its resident memory after Size has walked 100,000 files.
#
# Usage: bench/memory.sh [build folder]   (default: build)
source "$(dirname "$0")/common.sh"
make_tree listing "$work/small/entries" 13500
echo "13,500 entries:"
harness memory "$program" "$work/small/entries"
make_tree tree "$work/drive/SRC"
echo "Size of 100,000 files:"
harness memory "$program" "$work/drive" F3
