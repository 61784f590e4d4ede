#!/usr/bin/env bash
# Builds the Debian package from a clean export of the committed tree (without its tests,
# which test.sh runs), checks it with lintian, installs it with apt-get as a user would, runs
# the installed-program checks of debian/tests on it, then purges it and checks that none of
# its files is left. Needs root (apt-get); .ci/run runs it after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
scripts/setup.sh package

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git archive --format=tar --prefix=quillard/ HEAD | tar -x -C "$work"
cd "$work/quillard"
DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b -Pnocheck >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; echo "the package build failed" >&2; exit 1; }
cd "$work"
lintian --pedantic --display-info --fail-on error,warning quillard_*.changes

DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./quillard_*_"$(dpkg --print-architecture)".deb >/dev/null
files=$(dpkg-query -L quillard | while read -r path; do [ -d "$path" ] || echo "$path"; done)
status=0
(cd "$work" && python3 -B "$work/quillard/debian/tests/installed-program") || status=1
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q quillard >/dev/null
for path in $files; do
  if [ -e "$path" ]; then
    echo "left behind after the purge: $path" >&2
    status=1
  fi
done
cd "$checkout"
((status == 0)) && echo "package: built, lintian clean, installed, checked and purged"
exit "$status"
