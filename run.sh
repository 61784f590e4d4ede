#!/usr/bin/env bash
# Installs what is missing, builds Quillard (release) in this checkout and starts the control
# panel in the directory it was called from: its settings files and the images go there.
set -euo pipefail
start=$PWD
checkout=$(cd "$(dirname "$0")" && pwd)
cd "$checkout"
scripts/setup.sh
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target quillard
cd "$start"
exec "$checkout/build/release/src/quillard/quillard" "$@"
