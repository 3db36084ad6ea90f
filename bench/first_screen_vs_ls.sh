#!/usr/bin/env bash
# The first full screen of the program started in a folder of 65,535 entries
# (both panels show it), beside "ls -lU" of that folder; then the same with
# 65,535 long names that all need aliases. Whole processes, paired runs
# (RUNS, default 11), the banner's 2.5 s sleep taken off. With LINEAR=1,
# first folders of 16,383 and 32,767 entries too, to show how the time grows.
#
# Usage: bench/first_screen_vs_ls.sh [build folder]   (default: build)
source "$(dirname "$0")/common.sh"
if [ "${LINEAR:-0}" = 1 ]; then
    for count in 16383 32767; do
        make_tree listing "$work/$count/entries" "$count"
        echo "$count entries of the old form:"
        harness first-screen "$program" "$work/$count/entries" "$runs" -- ls -lU "$work/$count/entries"
        rm -rf "$work/$count"
    done
fi
make_tree listing "$work/plain/entries"
echo "65,535 entries of the old form:"
harness first-screen "$program" "$work/plain/entries" "$runs" -- ls -lU "$work/plain/entries"
rm -rf "$work/plain"
make_tree long "$work/long/entries"
echo "65,535 long names (every one an alias):"
harness first-screen "$program" "$work/long/entries" "$runs" -- ls -lU "$work/long/entries"
