#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Builds an installer from the sample product and runs it in this terminal with drive
# C mapped to a fresh folder: the whole installation, from welcome to CONFIG.EXE.
# Ends with the installer's exit status. Without a terminal (standard input or output
# not one: a pipe, a script, ssh without a tty) it lists, tests and extracts the
# installer instead, says how to run the installation, and ends with 0. It removes
# its folder on every way out (bash runs the EXIT trap on errors and on signals too).
# VEXO_BUILD_DIR names the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEXO_BUILD_DIR:-build}
work=$(mktemp -d "${TMPDIR:-/tmp}/vexo-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT
# mkinstall carries the DOS installer when the DOS build made one; without it, a bare
# MZ header does as the program part, since vexo-setup runs the installer's code itself:
# 64 bytes, the last 8 our own program's mark, so that the files are coded alike.
if ! "$build/mkinstall" build -o "$work/SETUP.EXE" samples/product 2>/dev/null; then
  printf 'MZ\x40\x00\x01\x00\x00\x00\x04\x00' > "$work/stub.exe"
  printf '\x00%.0s' {1..14} >> "$work/stub.exe"
  printf '\x1c\x00' >> "$work/stub.exe"
  printf '\x00%.0s' {1..30} >> "$work/stub.exe"
  printf 'VEXO-INF' >> "$work/stub.exe"
  "$build/mkinstall" build -o "$work/SETUP.EXE" --stub "$work/stub.exe" samples/product
fi

# The files under a folder, one a line, indented, in name order.
files_in() {
  local files
  files=$(find "$1" -type f | sed "s|^$1/|  |" | LC_ALL=C sort)
  echo "${files:-  no files}"
}

# Shows a command, as a shell's trace would, then runs it.
run() {
  echo "\$ $*"
  "$@"
}

if [ -t 0 ] && [ -t 1 ]; then
  mkdir -p "$work/c"
  status=0
  "$build/vexo-setup" --drive "C=$work/c" "$work/SETUP.EXE" || status=$?
  echo "Installer ended with status $status; drive C ($work/c, removed on exit) held:"
  files_in "$work/c"
  exit "$status"
fi

# No terminal for the installer's screens: everything else that can be shown.
echo "Built the sample installer $work/SETUP.EXE from samples/product."
echo "There is no terminal here (standard input and output are not one) for the installation's"
echo "screens: the installer is listed, tested and extracted instead."
run "$build/mkinstall" list "$work/SETUP.EXE"
run "$build/mkinstall" test "$work/SETUP.EXE"
run "$build/mkinstall" extract "$work/SETUP.EXE" "$work/files"
echo "Extracted into $work/files (removed on exit):"
files_in "$work/files"
command=$(printf '%q' "$PWD/scripts/demo.sh")
[ -n "${VEXO_BUILD_DIR:-}" ] && command="VEXO_BUILD_DIR=$(printf '%q' "$VEXO_BUILD_DIR") $command"
echo "To run the installation itself, start this in a terminal of at least 80 x 25:"
echo "  $command"
