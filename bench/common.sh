# Shared by the whole-process benchmark scripts: the build folder, the
# program, a temporary work folder removed at the end, and the harness.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${RUNS:-11}"
program="$(cd "$build" && pwd)/korvanel"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/korvanel-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# With ONE_CORE=1 the program, the tool and the harness all run on processor 0
# alone (taskset -c 0), as on a machine of one core.
if [ "${ONE_CORE:-0}" = 1 ]; then
    echo "on one core (taskset -c 0)"
    harness() { taskset -c 0 python3 bench/whole_process.py "$@"; }
else
    harness() { python3 bench/whole_process.py "$@"; }
fi
# Installs a Debian package for a tool that is missing, when apt-get can; true
# when the tool is there afterwards.
have_tool() {
    command -v "$1" > /dev/null && return 0
    { apt-get install -y -qq "$2" || { apt-get update -qq && apt-get install -y -qq "$2"; }; } > /dev/null 2>&1
    command -v "$1" > /dev/null
}
make_tree() { python3 bench/make_tree.py "$@"; }
