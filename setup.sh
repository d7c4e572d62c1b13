#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Builds everything (installing the Debian packages that are missing) and runs the
# sample product's installation in this terminal (scripts/demo.sh); without a terminal
# it lists, tests and extracts the sample installer instead, and ends with 0.
#   ./setup.sh            build, then run the sample installation
#   ./setup.sh --build    build only
#   ./setup.sh --no-dos   the Linux programs only: no DOSBox, no DOS SETUP.EXE (and so
#                         no DOSBox or package tests); combines with --build
#   ./setup.sh --fuzz     also installs clang and libFuzzer and builds the fuzz targets
#                         in build-fuzz (so does VEXO_FUZZ=1 in the environment)
# It builds with as many jobs as this process has CPUs to run on (nproc counts those
# of its affinity mask, as taskset sets it, not the machine's).
set -euo pipefail
cd "$(dirname "$0")"

build_only=false
dos=ON
fuzz=${VEXO_FUZZ:-0}
for arg in "$@"; do
  case "$arg" in
    --build) build_only=true ;;
    --no-dos) dos=OFF ;;
    --fuzz) fuzz=1 ;;
    *) echo "usage: ./setup.sh [--build] [--no-dos] [--fuzz]" >&2; exit 2 ;;
  esac
done

# Debian packages the build and the tests need on a fresh Debian: the compiler and
# libraries (pkg-config finds libdeflate), help2man for the man pages, dpkg-dev and
# file for the Debian package (CPack's DEB generator runs dpkg-shlibdeps and file),
# tmux for the terminal tests, gzip, ncompress and zstd for the benchmarks, strace
# for the tests that slow down or hold back a system call (and the benchmarks' counts
# of system calls), mtools for `mkinstall image` and its tests.
packages=(cmake g++ make libncurses-dev libgtest-dev libcli11-dev nlohmann-json3-dev zlib1g-dev
          libdeflate-dev pkg-config
          help2man dpkg-dev file tmux gzip ncompress zstd strace mtools)
# The DOS side: DOSBox and mkfs.fat for the DOS tests, lintian for the package test
# (the package is only built with the DOS SETUP.EXE in it).
if [ "$dos" = ON ]; then
  packages+=(dosbox dosfstools lintian)
fi
# The fuzz targets: clang, and libFuzzer of clang's own version.
if [ "$fuzz" = 1 ]; then
  clang_major() {
    clang -dumpversion 2>/dev/null || apt-cache depends clang 2>/dev/null |
      sed -n 's/.*Depends: clang-\([0-9]*\).*/\1/p' | head -n1
  }
  clang_version=$(clang_major)
  if [ -z "$clang_version" ] && [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    clang_version=$(clang_major)
  fi
  packages+=(clang "libfuzzer-${clang_version%%.*}-dev")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    # As root, by su where there is no sudo (a minimal Debian has none), or by sudo.
    install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    echo "Missing Debian packages. Install them as root, then run ./setup.sh again:"
    echo "  su -c '$install'"
    echo "or, where sudo is set up:"
    echo "  sudo sh -c '$install'"
    exit 1
  fi
fi

# Under CI (CI=true, as CI services set it) a compiler warning fails the build.
werror=OFF
[ "${CI:-}" = true ] && werror=ON
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_DOS="$dos" -DVEXO_WERROR="$werror" >/dev/null
cmake --build build -j"$jobs"
if [ "$fuzz" = 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_FUZZ=ON \
    -DVEXO_WERROR="$werror" >/dev/null
  cmake --build build-fuzz -j"$jobs"
  build_only=true
fi

$build_only && exit 0
exec scripts/demo.sh
