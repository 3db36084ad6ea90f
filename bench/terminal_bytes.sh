#!/usr/bin/env bash
# Measures the real program on a real terminal (a private tmux server):
#   - the bytes written to the terminal for one move of the cursor bar (Down),
#     over several moves;
#   - the processor time it uses while idle, over ten seconds, and how many
#     times the kernel ran it meanwhile (all its threads, /proc/PID/task/*/schedstat);
#   - how fast button 1 held on the bottom frame line scrolls the list (steps
#     a second), and the processor time once the list's end is reached.
# It prints the figures; it asserts nothing.
#
# Usage: bench/terminal_bytes.sh [path/to/korvanel or a build folder]
set -euo pipefail

binary="${1:-$(dirname "$0")/../build/korvanel}"
# A build folder, as the other scripts take, names the program in it.
[ -d "$binary" ] && binary="$binary/korvanel"
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
[ -x "$binary" ] || { echo "no program at $binary (build it first)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/korvanel-bench-XXXXXX")"
socket="$work/tmux.sock"
t() { tmux -S "$socket" -f /dev/null "$@"; }
cleanup() { t kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# A drive with enough entries for the cursor bar to move through.
mkdir -p "$work/c" "$work/home"
for i in $(seq -w 1 300); do echo "file $i" > "$work/c/file$i.txt"; done
mkdir -p "$work/c/folder1" "$work/c/folder2"

t new-session -d -s bench -x 80 -y 25 -- env HOME="$work/home" TERM=tmux-256color \
    KORVANEL_DRIVES="C=$work/c" sh -c 'cd "$1" && exec "$2"' sh "$work/c" "$binary"

pane_pid="$(t display-message -p -t bench '#{pane_pid}')"

# Waits until the pane's output file stops growing for a quarter of a second.
settle() {
    local file="$1" before after
    after=$(stat -c %s "$file" 2>/dev/null || echo 0)
    while :; do
        sleep 0.25
        before=$after
        after=$(stat -c %s "$file" 2>/dev/null || echo 0)
        [ "$before" = "$after" ] && break
    done
    echo "$after"
}

# The banner stays 2.5 s; then the frame and both panels are drawn.
sleep 3.5
output="$work/output"
: > "$output"
t pipe-pane -O -t bench "cat >> '$output'"
settle "$output" >/dev/null

moves=8
total=0
largest=0
for _ in $(seq 1 "$moves"); do
    start=$(settle "$output")
    t send-keys -t bench Down
    end=$(settle "$output")
    bytes=$((end - start))
    total=$((total + bytes))
    [ "$bytes" -gt "$largest" ] && largest=$bytes
done
t pipe-pane -t bench
echo "bytes per cursor-bar move: average $((total / moves)), largest $largest (target under 200)"
if [ "$total" -eq 0 ]; then
    echo "  (nothing was written: the panels and the keyboard dispatch are not in this build)"
fi

# Idle processor time over ten seconds, from /proc/<pid>/stat (utime + stime).
ticks() { awk '{print $14 + $15}' "/proc/$pane_pid/stat"; }
hz=$(getconf CLK_TCK)
# The third field of schedstat counts the times a thread was run.
runs() { cat /proc/"$pane_pid"/task/*/schedstat | awk '{ n += $3 } END { printf "%.0f\n", n }'; }
first=$(ticks)
first_runs=$(runs)
sleep 10
last=$(ticks)
last_runs=$(runs)
awk -v d=$((last - first)) -v hz="$hz" \
    'BEGIN { printf "idle processor use over 10 s: %.2f%% of one core (target under 1%%)\n", d / hz / 10 * 100 }'
awk -v r=$((last_runs - first_runs)) \
    'BEGIN { printf "idle runs per second, all threads: %.1f (target at most 2)\n", r / 10 }'

# Button 1 held on the bottom frame line (row 22), the release never sent: the
# list scrolls one line a step from its top to its end (302 entries, 19 rows).
steps=$((302 - 19))
now_ms() { date +%s%3N; }
start=$(now_ms)
t send-keys -t bench -H 1b 5b 3c 30 3b 31 31 3b 32 33 4d
until t capture-pane -p -t bench | sed -n 22p | grep -q file300; do
    sleep 0.01
    [ $(($(now_ms) - start)) -gt 60000 ] && { echo "the list did not reach its end" >&2; break; }
done
end=$(now_ms)
awk -v s="$steps" -v ms=$((end - start)) \
    'BEGIN { printf "held-button scroll: %d steps in %d ms, %.0f steps a second\n", s, ms, s * 1000 / ms }'
cpu() { cat /proc/"$pane_pid"/task/*/schedstat | awk '{ n += $1 } END { printf "%.0f\n", n }'; }
sleep 0.3
first=$(cpu)
sleep 2
last=$(cpu)
awk -v d=$((last - first)) \
    'BEGIN { printf "held button at the list end: %.2f%% of one core over 2 s\n", d / 2e9 * 100 }'
t send-keys -t bench -H 1b 5b 3c 30 3b 31 31 3b 32 33 6d
