#!/usr/bin/env bash
# Installs what is missing, builds Quillard (release) and installs it with its manual page
# under a prefix: the first argument, ~/.local when there is none.
set -euo pipefail
prefix=${1:-$HOME/.local}
cd "$(dirname "$0")"
scripts/setup.sh
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target quillard
cmake --install build/release --prefix "$prefix"
