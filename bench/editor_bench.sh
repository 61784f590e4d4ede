#!/usr/bin/env bash
# The editor on a 32 000-byte scene file, in a pseudo-terminal of 80 x 25, against nano on
# the same file: bytes and CPU per cursor move, typed letter, Backspace and page move.
# Usage: bench/editor_bench.sh [path/to/quillard]   (default: the release build)
source "$(dirname "$0")/common.sh"

mkdir "$work/scenes"
python3 - "$work/scenes/big.pov" <<'PY'
import sys
# Numbered lines, so that every page looks different; each line fits the editor's width.
with open(sys.argv[1], "wb") as f:
    n = i = 0
    while True:
        line = "sphere { <%d, 1, 2>, 0.5 texture { pigment { color rgb <1, 0.5, 0.25> } } }" % i
        if n + len(line) + 2 > 32000:
            break
        f.write(line.encode() + b"\r\n")
        n += len(line) + 2
        i += 1
PY
printf '+l \r\n+l%s \r\n' "$work/scenes" > "$work/POVRAY.DEF"
cd "$work"
common+=(--runs 5)
# Panel -> 'Br' -> type the name in the work list's edit line -> Edit; then the measured keys.
open_editor='TAB*3,ENTER,TAB*4,lit:big.pov,BTAB,ENTER'
measured='RIGHT,RIGHT,DOWN,DOWN,a,b,BS,BS,PGDN,PGUP,END,HOME'
"${tuibench[@]}" "${common[@]}" --keys "$open_editor,$measured" \
  --quit 'TAB*4,ENTER,TAB*5,ENTER' --name quillard \
  --vs "nano $work/scenes/big.pov" --vs-keys "$measured" --vs-quit 'C-x,n' --vs-name nano "$binary"
