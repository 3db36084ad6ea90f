#!/usr/bin/env bash
# Warm, in-process figures: the file commands (bench_commands, the commands'
# own code on the test backend, in one process) beside the standard tools on
# the same generated tree of 100,000 files in 1,110 folders, and the ratios:
# Size beside "du -s -B1", Find with no match beside "find -iname", Copy of the
# tree beside "cp -a", Erase (of a synced tree) beside "rm -rf" (of a synced
# tree); and Comp of two full panels. Medians of five runs each. What a user
# sees is measured by the whole-process scripts (bench/size_vs_du.sh,
# find_vs_find.sh, copy_vs_cp.sh, erase_vs_rm.sh).
# Everything is made in a temporary folder and removed at the end.
#
# Usage: bench/commands_vs_tools.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$(pwd)/$build/bench_commands"
[ -x "$bench" ] || { echo "no $bench: build with -DKORVANEL_BENCH=ON first" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/korvanel-commands-XXXXXX")"
trap 'rm -rf "$work"' EXIT
drive="$work/drive"
tree="$drive/SRC"
mkdir -p "$tree"

# Ten by ten by ten folders of 100 files each; every third file holds a few bytes.
(
    cd "$tree"
    for a in 0 1 2 3 4 5 6 7 8 9; do
        for b in 0 1 2 3 4 5 6 7 8 9; do
            for c in 0 1 2 3 4 5 6 7 8 9; do
                leaf="D$a/S$b/T$c"
                mkdir -p "$leaf"
                (cd "$leaf" && touch F0{00..99}.TXT && for n in 00 03 06 09 12 15 18 21 24 27 30 33; do
                    printf 'content %s' "$n" > "F0$n.TXT"; done)
            done
        done
    done
)
echo "files: $(find "$tree" -type f | wc -l), folders: $(find "$tree" -type d | wc -l)"

# Milliseconds of one run of a command, the median of five (after three to
# warm the caches); prepare, when given, runs before each, outside the timing.
median_ms() {
    local prepare="$1" start end times=()
    shift
    for _ in 1 2 3; do
        $prepare
        "$@" > /dev/null 2>&1 || true
    done
    for _ in 1 2 3 4 5; do
        $prepare
        start="$(date +%s%N)"
        "$@" > /dev/null
        end="$(date +%s%N)"
        times+=($(( (end - start) / 1000000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

# The real time of one benchmark, in milliseconds: the median of the given
# number of repetitions (default one).
bench_ms() {
    KORVANEL_BENCH_DRIVE="$drive" "$bench" --benchmark_filter="^$1(/|\$)" --benchmark_format=csv \
        --benchmark_repetitions="${2:-1}" 2>/dev/null |
        awk -F, -v name="\"$1" '($1 == name "\"" || index($1, name "/") == 1) &&
            $1 !~ /_(mean|median|stddev|cv)"$/ { print $3 }' |
        sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }'
}

no_preparation() { :; }
remove_copy() { rm -rf "$work/cp"; sync; }
copy_with_cp() { cp -a "$tree" "$work/cp"; }
# One rm -rf of a fresh, synced copy of the tree, in milliseconds.
erase_with_rm() {
    local start end
    rm -rf "$work/rm"; cp -a "$tree" "$work/rm"; sync
    start="$(date +%s%N)"; rm -rf "$work/rm"; end="$(date +%s%N)"
    echo $(( (end - start) / 1000000 ))
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Each command is timed right after its tool, so that both see the same load
# of a shared machine.
du_ms="$(median_ms no_preparation du -s -B1 "$tree")"
size_ms="$(bench_ms BM_SizeOfTree 5)"
find_ms="$(median_ms no_preparation find "$tree" -iname 'NOSUCH.XYZ')"
findfiles_ms="$(bench_ms BM_FindWithNoMatch 5)"
cp_ms="$(median_ms remove_copy copy_with_cp)"
rm -rf "$work/cp"
copy_ms="$(bench_ms BM_CopyTree)"
# Erase takes seconds and the load of a shared machine drifts meanwhile, so
# rm and Erase take turns, five times, and each keeps its median.
rm_runs=() erase_runs=()
for _ in 1 2 3 4 5; do
    rm_runs+=("$(erase_with_rm)")
    erase_runs+=("$(bench_ms BM_EraseTree)")
done
rm_ms="$(median "${rm_runs[@]}")"
erase_ms="$(median "${erase_runs[@]}")"
compare_ms="$(bench_ms BM_CompareFullPanels)"

row() { awk -v n="$1" -v a="$2" -v t="$3" -v b="$4" \
    'BEGIN { printf "%-6s %10.1f ms   %-14s %10.1f ms   ratio %6.2f\n", n, a, t, b, (b > 0 ? a / b : 0) }'; }
row Size "$size_ms" "du -s -B1" "$du_ms"
row Find "$findfiles_ms" "find -iname" "$find_ms"
row Copy "$copy_ms" "cp -a" "$cp_ms"
row Erase "$erase_ms" "rm -rf" "$rm_ms"
printf "%-6s %10.1f ms   (two full panels of 65,535 entries)\n" Comp "$compare_ms"
