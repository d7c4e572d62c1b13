#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Checks that the Debian package is reproducible: clones this checkout's last commit
# twice, at paths of different lengths, builds each (Release build, the DOS SETUP.EXE
# included) and packs it with SOURCE_DATE_EPOCH set to the commit's time, and compares
# the two .deb files byte for byte. Prints both checksums; on a difference, which of
# the package's members differ. Takes two whole builds: not part of the test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vexo-reproducible-XXXXXX")
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct)

# deb CHECKOUT: builds and packs the clone at CHECKOUT; prints the .deb's path.
deb() {
  git clone --quiet "$here" "$1"
  cmake -S "$1" -B "$1/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$1/build" -j"$(nproc)" >/dev/null
  (cd "$1/build" && cpack -G DEB -B "$1/deb" >/dev/null)
  ls "$1"/deb/*.deb
}

one=$(deb "$work/a/vexo")
two=$(deb "$work/second/checkout/of/vexo")
sha256sum "$one" "$two" | sed "s|$work/||"
if cmp -s "$one" "$two"; then
  echo "The same bytes: $(basename "$one") is reproducible"
  exit 0
fi
echo "The packages differ; members that differ:"
for deb_file in "$one" "$two"; do
  mkdir -p "$deb_file.x" && (cd "$deb_file.x" && ar x "$deb_file" && mkdir data && tar -xf data.tar.* -C data)
done
diff -rq "$one.x" "$two.x" | sed "s|$work/||g" || true
exit 1
