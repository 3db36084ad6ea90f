#!/usr/bin/env bash
# Copy (F5) of one big file, its data written to the disk: the time from the
# key press to the panels shown again plus the time "sync FILE" then takes to
# write what is left of the copy's data (the same is added to the tool's time).
# Rows: one file of 4 GiB (SIZE_MIB) on one disk beside "cp -a" and beside
# "dd oflag=direct" (the disk's own speed, no page cache); one file of 1 GiB
# (CROSS_MIB) from /dev/shm to the disk and from the disk to /dev/shm beside
# "cp -a". Whole processes, paired runs (RUNS, default 9). The work folder is
# under TMPDIR (default /tmp), which must be on a disk for the first rows.
# ROWS=same or ROWS=cross runs only the rows of one disk or only those across.
#
# The copy of the last run is removed before each run, and then both sides
# wait SETTLE seconds (default 6) before they start: memory freed a few
# seconds ago costs a copy much less than memory freed long ago on a virtual
# machine that hands free memory back to its host (each page is then the
# host's to fault in again), and the program starts its copy some 4 s after
# the removal (its banner, its first screen, the keys that pick drive D:)
# where the tool starts at once. With the pause both meet memory freed long
# ago, as a copy does that follows no removal of a copy; SETTLE=0 gives the
# tool the memory just freed.
#
# Usage: bench/big_file_copy.sh [build folder]   (default: build)
RUNS="${RUNS:-9}"
source "$(dirname "$0")/common.sh"
size="${SIZE_MIB:-4096}"
cross="${CROSS_MIB:-1024}"
settle="${SETTLE:-6}"
shm="$(mktemp -d /dev/shm/korvanel-bench-XXXXXX)"
trap 'rm -rf "$work" "$shm"' EXIT

# Copies C:\BIG.BIN into the root of drive D: (the right panel is put on D:
# first, the left one has the file under its bar) and the tool into the same
# place; the copy is removed before each run, outside the timing, and the
# pause (SETTLE) follows.
copy_row() {
    local name="$1" c="$2" d="$3"
    shift 3
    harness command "$name" F5 "$program" "$c" "$runs" --drives "C=$c;D=$d" \
        --prepare "rm -f '$d/BIG.BIN' && sleep $settle" --made "$d/BIG.BIN" --synced "$d/BIG.BIN" \
        --before '\t' --before 'd:\r' --before '\t' -- "$@"
}

mkdir -p "$work/c" "$work/d"
echo "each side starts ${settle} s after the removal of the last copy (SETTLE)"
rows="${ROWS:-same cross}"
if [[ "$rows" == *same* ]]; then
    make_tree file "$work/c/BIG.BIN" "$size"
echo "one file of $size MiB, same disk ($(df --output=fstype "$work" | tail -1)):"
copy_row Copy "$work/c" "$work/d" cp -a "$work/c/BIG.BIN" "$work/d/BIG.BIN"
echo "the same beside dd oflag=direct:"
copy_row Copy "$work/c" "$work/d" dd if="$work/c/BIG.BIN" of="$work/d/BIG.BIN" bs=64M oflag=direct status=none
rm -f "$work/c/BIG.BIN"
fi

[[ "$rows" == *cross* ]] || exit 0
mkdir -p "$shm/c"
make_tree file "$shm/c/BIG.BIN" "$cross"
echo "one file of $cross MiB, /dev/shm to the disk:"
copy_row Copy "$shm/c" "$work/d" cp -a "$shm/c/BIG.BIN" "$work/d/BIG.BIN"
rm -f "$shm/c/BIG.BIN"
mkdir -p "$shm/d"
make_tree file "$work/c/BIG.BIN" "$cross"
echo "one file of $cross MiB, the disk to /dev/shm:"
copy_row Copy "$work/c" "$shm/d" cp -a "$work/c/BIG.BIN" "$shm/d/BIG.BIN"
