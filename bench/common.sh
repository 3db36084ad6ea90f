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
harness() { python3 bench/whole_process.py "$@"; }
make_tree() { python3 bench/make_tree.py "$@"; }
