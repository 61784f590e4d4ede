#!/usr/bin/env bash
# Builds the Debian package from a clean export of the committed tree (without its tests,
# which test.sh runs), twice in different directories to see the same package come out,
# checks it with lintian, installs it with apt-get as a user would, runs
# the installed-program checks of debian/tests on it, then purges it and checks that none of
# its files is left. Needs root (apt-get); .ci/run runs it after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
scripts/setup.sh package

# dpkg-buildflags maps the build directory out of what it builds only where the directory's
# path has no blank, so the builds go under /tmp when $TMPDIR has one.
tmp=${TMPDIR:-/tmp}
[[ $tmp == *[[:space:]]* ]] && tmp=/tmp
work=$(mktemp -d "$tmp/quillard-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Builds the package in directory $1 from the committed tree.
build_in() {
  mkdir -p "$1"
  git -C "$checkout" archive --format=tar --prefix=quillard/ HEAD | tar -x -C "$1"
  (cd "$1/quillard" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b -Pnocheck) \
    >"$1/build.log" 2>&1 || { tail -n 40 "$1/build.log"; echo "the package build in $1 failed" >&2; exit 1; }
}
build_in "$work"
# A second build elsewhere gives the same package: the build is reproducible.
build_in "$work/elsewhere/deeper"
deb=quillard_*_"$(dpkg --print-architecture)".deb
first=$(cd "$work" && sha256sum $deb | cut -d' ' -f1)
second=$(cd "$work/elsewhere/deeper" && sha256sum $deb | cut -d' ' -f1)
if [ "$first" != "$second" ]; then
  echo "two builds in different directories gave different packages: $first, $second" >&2
  exit 1
fi
cd "$work"
lintian --pedantic --display-info --fail-on error,warning quillard_*.changes

# Installed as on a machine without the build trees: only the sources of the checks stay.
rm -rf "$work/quillard/debian/build" "$work/elsewhere"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./$deb >/dev/null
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
((status == 0)) && echo "package: built twice alike ($first), lintian clean, installed, checked and purged"
exit "$status"
