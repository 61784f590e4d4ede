#!/usr/bin/env bash
# Measures the real panel in a pseudo-terminal of 80 x 25 against the ncurses floor and
# against `dialog --checklist`: first frame, bytes and CPU per Tab, peak memory.
# Usage: bench/tty_bench.sh [path/to/quillard]   (default: the release build)
source "$(dirname "$0")/common.sh"

gcc -O2 -o "$work/floor" "$shared/tools/floor.c" -lncursesw
cd "$work"
common+=(--runs 5)

echo "== quillard vs floor"
# After three Tabs the focus is on the 'Br' button; two more reach Exit.
"${tuibench[@]}" "${common[@]}" --keys 'TAB,TAB,TAB' --quit 'TAB,TAB,ENTER' \
  --name quillard --vs "$work/floor" --vs-name floor --vs-quit 'q' "$binary"
if command -v dialog >/dev/null; then
  echo "== dialog vs floor"
  "${tuibench[@]}" "${common[@]}" --keys 'TAB,TAB,TAB' --quit 'ESC' \
    --name dialog --vs "$work/floor" --vs-name floor --vs-quit 'q' \
    dialog --checklist Pick 20 60 10 a A off b B off c C off
fi
