#!/usr/bin/env bash
# Warm, in-process figure: the listing of a directory of 65,535 entries
# (bench_listing: listDirectory over and over in one process, its folder
# tables kept) beside whole "ls -lU" processes, and their ratio. It tells how
# the listing code itself fares; what a user sees, the program's first screen
# as a whole process, is bench/first_screen_vs_ls.sh.
# The folder is made in a temporary folder and removed at the end.
#
# Usage: bench/listing_vs_ls.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench_listing"
[ -x "$bench" ] || { echo "no $bench: build with -DKORVANEL_BENCH=ON first" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/korvanel-listing-XXXXXX")"
trap 'rm -rf "$work"' EXIT
folder="$work/entries"
mkdir "$folder"

# 535 directories and 65,000 files with names of the old form in several
# extensions, a third of them with a few bytes of content.
(
    cd "$folder"
    awk 'BEGIN {
        split(",.TXT,.C,.H,.EXE,.DOC,.BAT,.DAT", ext, ",")
        for (i = 0; i < 65535; i++) {
            n = (i * 40507) % 65535
            if (i < 535) printf "d D%06d\n", n
            else printf "f F%06d%s %d\n", n, ext[n % 8 + 1], n % 3
        }
    }' | while read -r kind name content; do
        if [ "$kind" = d ]; then mkdir "$name"
        elif [ "$content" = 0 ]; then printf 'content!' > "$name"
        else : > "$name"
        fi
    done
)
echo "entries: $(ls -U "$folder" | wc -l)"

# Warm the caches for both, then time each.
ls -lU "$folder" > /dev/null

listing_ms="$(KORVANEL_BENCH_FOLDER="$folder" "$bench" --benchmark_format=csv \
    --benchmark_min_time=2 2>/dev/null | awk -F, '/^"BM_ListDirectory"/ { print $3 }')"

runs=20
start="$(date +%s%N)"
for _ in $(seq "$runs"); do ls -lU "$folder" > /dev/null; done
end="$(date +%s%N)"
ls_ms="$(awk -v s="$start" -v e="$end" -v r="$runs" 'BEGIN { printf "%.3f", (e - s) / 1e6 / r }')"

awk -v a="$listing_ms" -v b="$ls_ms" 'BEGIN {
    printf "listDirectory, warm, in process: %8.3f ms\n", a
    printf "ls -lU, whole process:           %8.3f ms\n", b
    printf "ratio (warm against whole):      %8.2f\n", a / b
}'
