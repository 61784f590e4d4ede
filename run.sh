#!/usr/bin/env bash
# Installs what is missing, builds Quillard (release) and starts the control panel.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target quillard
exec build/release/src/quillard/quillard "$@"
