#!/usr/bin/env bash
# Runs the sample installer in this terminal with drive C mapped to a fresh folder.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d /tmp/vexo-demo-XXXXXX)
if [ -x build/mkinstall ] && [ -d samples/product ]; then
  build/mkinstall build -o "$work/SETUP.EXE" samples/product
else
  build/vexo-setup --version >/dev/null
  : > "$work/SETUP.EXE"  # no payload yet: the frame is painted and wiped
fi
mkdir -p "$work/c"
status=0
build/vexo-setup --drive "C=$work/c" "$work/SETUP.EXE" || status=$?
echo "Installer ended with status $status; drive C was $work/c:"
find "$work/c" -type f | sed "s|^$work/c/|  |"
