#!/usr/bin/env bash
# Installs the Debian 12 packages Quillard needs to build, test and run; skips what is there.
# `setup.sh bench` also installs the programs the benchmarks compare Quillard with;
# `setup.sh package` the tools that build and check the Debian package.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config lld
  clang libclang-rt-14-dev
  libncurses-dev ncurses-term
  libgtest-dev libbenchmark-dev libvterm-dev
  python3 tmux make
  povray povray-includes povray-examples
  chafa
  slurmctld slurmd slurm-client munge
  xvfb xterm x11-apps imagemagick
  libpng-dev
)
case "${1:-}" in
  bench) packages+=(nano mc dialog vim screen python3-pyte valgrind) ;;
  package) packages+=(dpkg-dev debhelper lintian man-db) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
