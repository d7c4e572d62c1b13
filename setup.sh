#!/usr/bin/env bash
# Builds everything (installing the Debian packages that are missing) and runs the
# sample product's installation in this terminal.
#   ./setup.sh            build, then run the sample installation
#   ./setup.sh --build    build only
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages the build, the tests and the benchmarks need (help2man for the man
# pages, dpkg-dev for the Debian package's library dependencies).
packages=(cmake g++ make libncurses-dev libgtest-dev libcli11-dev tmux dosbox mtools dosfstools
          ncompress gzip help2man dpkg-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages. Install them as root, for instance:"
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

[ "${1:-}" = "--build" ] && exit 0
exec scripts/demo.sh
