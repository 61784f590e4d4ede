# Sourced by the pty benchmarks: where the tools and the binary are, a scratch directory
# removed at the end, and the terminal every run uses. $1 may name the binary.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
shared=${QUILLARD_SHARED:-$top/../shared}
tuibench=("python3" "$shared/tools/tuibench.py")
binary=$(realpath "${1:-$top/build/release/src/quillard/quillard}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(--cols 80 --rows 25 --env LANG=C.UTF-8 --env TERM=xterm-256color)
