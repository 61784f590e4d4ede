#!/usr/bin/env bash
# The work files form on a directory of 100 000 files, in a pseudo-terminal of 80 x 25,
# against Midnight Commander showing the same directory: time to the form's first frame
# (the Enter on 'Br'), CPU per PgDn, peak memory.
# Usage: bench/filelist_bench.sh [path/to/quillard]   (default: the release build)
source "$(dirname "$0")/common.sh"

mkdir "$work/many"
python3 - "$work/many" <<'PY'
import os, sys
for i in range(100000):
    open(os.path.join(sys.argv[1], "scene%06d.pov" % i), "w").close()
PY
printf '+l \r\n+l%s \r\n' "$work/many" > "$work/POVRAY.DEF"
cd "$work"
common+=(--runs 3)
"${tuibench[@]}" "${common[@]}" --keys 'TAB*3,ENTER,DOWN,PGDN*5' \
  --quit 'TAB*2,ENTER,TAB*5,ENTER' --name quillard "$binary"
if command -v mc >/dev/null; then
  "${tuibench[@]}" "${common[@]}" --keys 'PGDN*5' --quit 'F10' --name mc \
    mc -u "$work/many" "$work/many"
fi
