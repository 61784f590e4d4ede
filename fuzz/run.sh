#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz build (clang, cmake --preset fuzz), one after the other.
#   fuzz/run.sh smoke [TARGET...]     each target for 10 seconds, about a minute in all (CI runs this)
#   fuzz/run.sh long N [TARGET...]    each target for N inputs
# TARGETs (e.g. text_model) choose some of the targets; all run by default.
# The seeds are fuzz/corpus/<target>/; the inputs the fuzzer keeps go to build/fuzz/corpus/<target>/.
# A finding (a crash, a sanitizer report, a broken invariant, an input slower than 10 s) stops
# the run with the input saved under build/fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(sequential_reader cfg_reader def_reader trace_command povray_error strip_join text_model input_parser)
usage() {
  echo "usage: fuzz/run.sh smoke [TARGET...] | fuzz/run.sh long N [TARGET...]" >&2
  exit 2
}
case "${1:-}" in
  smoke) budget=(-max_total_time=10) bound=60; shift ;;
  long)
    [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage
    # The slowest target (text_model) takes well over 200 inputs a second.
    budget=(-runs="$2") bound=$(( $2 / 200 + 300 )); shift 2 ;;
  *) usage ;;
esac
if (($# > 0)); then
  for target in "$@"; do
    [[ " ${targets[*]} " == *" $target "* ]] || { echo "fuzz: no target $target" >&2; usage; }
  done
  targets=("$@")
fi

[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

total=0
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target findings=build/fuzz/findings/$target log=build/fuzz/$target.log
  mkdir -p "$corpus" "$findings"
  if ! timeout --kill-after=10 "$bound" "build/fuzz/fuzz/fuzz_$target" "${budget[@]}" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz: $target: FINDING (or stopped after $bound s); input in $findings/, log in $log" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  total=$(( total + runs ))
  printf 'fuzz: %-18s %10d inputs, no finding\n' "$target" "$runs"
done
echo "fuzz: ${#targets[@]} targets, $total inputs in all, no finding"
echo "fuzz: ${#targets[@]} passed, 0 failed"
