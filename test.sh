#!/usr/bin/env bash
# Installs what is missing, builds Quillard twice (debug, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test of both builds: the second build is built
# and tested whatever the first gives. Ends with one summary line per build (tests that
# skipped are listed with their reasons above it) and fails when either build failed.
# With QUILLARD_ASAN_TMPDIR set, the second build's tests run with it as $TMPDIR.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
summaries=()
failed=0
for preset in debug asan; do
  report=$PWD/build/$preset/ctest-report.xml
  rm -f "$report"
  if ! { [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null; } ||
     ! cmake --build --preset "$preset" -j "$jobs"; then
    summaries+=("$preset: the build failed, no test ran")
    failed=1
    continue
  fi
  status=0
  run_env=()
  if [ "$preset" = asan ] && [ -n "${QUILLARD_ASAN_TMPDIR:-}" ]; then
    run_env=("TMPDIR=$QUILLARD_ASAN_TMPDIR")
  fi
  env "${run_env[@]}" ctest --preset "$preset" -j "$jobs" --output-junit "$report" || status=$?
  report_lines=$(scripts/test_report.py "$preset" "$report" "$status")
  sed '$d' <<<"$report_lines"
  summaries+=("$(tail -n 1 <<<"$report_lines")")
  ((status == 0)) || failed=1
done
printf '%s\n' "${summaries[@]}"
exit "$failed"
