#!/usr/bin/env bash
# Runs every side-by-side benchmark and writes one table with the floor beside each figure:
# the panel against the ncurses floor program and dialog; the editor against nano and vim on
# a scene of short lines and one of long lines with tabs; a whole editing session against nano
# and vim, direct, inside tmux and inside GNU screen; the work files form (names) and the
# library paths form (subdirectories) against mc on directories of 1 000 to 1 000 000
# entries. The programs of a scenario run in turn, 7 rounds unless RUNS says otherwise.
# Usage: bench/run_all.sh [path/to/quillard] [table.md]
#   defaults: the release build (built first), bench-results.md in the current directory.
# SCRATCH (default /tmp/quillard-bench) holds the inputs, mc's home and the raw results; the
# big directories are kept there for the next run. QUILLARD_SHARED names the directory of the
# shared tools tuibench.py and floor.c (or the one above it, holding tools/); by default
# ../shared/tools beside the checkout. ONLY=editor (panel, session, files, paths) runs one part;
# SIZES=1000,10000 picks the directory sizes.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
tools=${QUILLARD_SHARED:-$top/../shared/tools}
[ -f "$tools/tuibench.py" ] || tools=$tools/tools
if [ ! -f "$tools/tuibench.py" ] || [ ! -f "$tools/floor.c" ]; then
  echo "bench/run_all.sh: the shared tools tuibench.py and floor.c are not in ${QUILLARD_SHARED:-$top/../shared/tools}." >&2
  echo "Set QUILLARD_SHARED to the directory that holds them: QUILLARD_SHARED=/path/to/tools bench/run_all.sh" >&2
  exit 2
fi
"$top/scripts/setup.sh" bench
if [ -z "${1:-}" ]; then
  # The build's output is shown only when it fails (ninja prints its errors on stdout).
  build_log=$(mktemp)
  if ! (cd "$top" && cmake --preset release && cmake --build --preset release) >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    echo "bench/run_all.sh: the release build failed" >&2
    exit 1
  fi
  rm -f "$build_log"
fi
binary=$(realpath "${1:-$top/build/release/src/quillard/quillard}")
out=${2:-bench-results.md}
# The panel's memory figure counts on its start-up functions lying together: say when the
# program no longer has the names its link order lists.
python3 "$top/scripts/startup_order.py" --check "$binary" "$top/src/quillard/startup.order" || true
# The floor model and the screen model it reads are checked before anything is measured.
QUILLARD_SHARED="$tools" python3 -B "$here/floor_bytes_test.py" -q
only=()
for part in ${ONLY:-}; do only+=(--only "$part"); done
python3 "$here/compare.py" --quillard "$binary" --tools "$tools" \
  --scratch "${SCRATCH:-/tmp/quillard-bench}" --runs "${RUNS:-7}" ${SIZES:+--sizes "$SIZES"} \
  "${only[@]}" --out "$out"
