#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# How many 1.44 MB floppies a product takes: 3 MB of text from the machine's
# documentation, in files of up to 64 KB, built with --method lzw and with the
# default (auto), each split into a disk set.
# ./bench/floppies.sh [MB] [KB a disk]
set -euo pipefail
cd "$(dirname "$0")/.."
mb=${1:-3}
disk=${2:-1440}
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target mkinstall >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/product"
find /usr/share/doc /usr/share/common-licenses -type f -size +8k ! -name '*.gz' 2>/dev/null | sort |
  xargs cat 2>/dev/null | head -c $((mb * 1048576)) | split -b 65536 -d -a 3 - "$work/product/F" || true
for f in "$work"/product/F*; do mv "$f" "$f.TXT"; done
printf '%s MB of text in %s files, on %s KB disks:\n' "$mb" "$(ls "$work/product" | wc -l)" "$disk"
for method in lzw auto; do
  build/mkinstall build -q -o "$work/$method.exe" --method "$method" "$work/product"
  build/mkinstall split --size "$disk" -o "$work/$method" "$work/$method.exe" >/dev/null
  disks=$(find "$work/$method" -maxdepth 1 -name 'DISK*' | wc -l)
  awk -v m="$method" -v b="$(stat -c %s "$work/$method.exe")" -v input=$((mb * 1048576)) -v d="$disks" \
    'BEGIN { printf "  %-5s installer %9d bytes (%.3f of the input): %d disk%s\n", m, b, b / input, d, d == 1 ? "" : "s" }'

done
