#!/usr/bin/env bash
# Erase (F8, no question asked) of a synced tree of 100,000 files in 1,111
# folders beside "rm -rf" of the same tree made afresh, from the key press to
# the panels shown again. Whole processes, paired runs (RUNS, default 5).
#
# Usage: bench/erase_vs_rm.sh [build folder]   (default: build)
RUNS="${RUNS:-5}"
source "$(dirname "$0")/common.sh"
make_tree tree "$work/original"
prepare="rm -rf '$work/drive' && mkdir '$work/drive' && cp -a '$work/original' '$work/drive/SRC' && sync"
harness command Erase F8 "$program" "$work/drive" "$runs" --prepare "$prepare" \
    --gone "$work/drive/SRC" -- rm -rf "$work/drive/SRC"
