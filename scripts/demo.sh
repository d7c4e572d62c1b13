#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Builds an installer from the sample product and runs it in this terminal with drive
# C mapped to a fresh folder: the whole installation, from welcome to CONFIG.EXE.
# Ends with the installer's exit status, and removes the folder on every way out
# (bash runs the EXIT trap on errors and on signals too). VEXO_BUILD_DIR names the
# build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEXO_BUILD_DIR:-build}
work=$(mktemp -d "${TMPDIR:-/tmp}/vexo-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT
# mkinstall carries the DOS installer when the DOS build made one; without it, a bare
# MZ header does as the program part, since vexo-setup runs the installer's code itself.
if ! "$build/mkinstall" build -o "$work/SETUP.EXE" samples/product 2>/dev/null; then
  printf 'MZ\x20\x00\x01\x00\x00\x00\x02\x00' > "$work/stub.exe"
  printf '\x00%.0s' {1..14} >> "$work/stub.exe"
  printf '\x1c\x00\x00\x00\x00\x00\x00\x00' >> "$work/stub.exe"
  "$build/mkinstall" build -o "$work/SETUP.EXE" --stub "$work/stub.exe" samples/product
fi
mkdir -p "$work/c"
status=0
"$build/vexo-setup" --drive "C=$work/c" "$work/SETUP.EXE" || status=$?
echo "Installer ended with status $status; drive C ($work/c, removed on exit) held:"
files=$(find "$work/c" -type f | sed "s|^$work/c/|  |")
echo "${files:-  no files}"
exit "$status"
