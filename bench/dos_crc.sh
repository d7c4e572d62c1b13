#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# The CRC-32's cost on DOS: a product of about 1 MB of text, LZW-coded, unpacked by
# COPYTIME.EXE in DOSBox at cycles=3000, with and without the check (BIOS ticks).
# ./bench/dos_crc.sh [cycles]
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=${1:-3000}
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target vexo_dos_COPYTIME mkinstall >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/product" "$work/c"
# Text from the machine's documentation, in files of up to 64 KB, 1 MB in all.
find /usr/share/doc /usr/share/common-licenses -type f -size +8k ! -name '*.gz' 2>/dev/null | sort |
  xargs cat 2>/dev/null | head -c 1048576 | split -b 65536 -d -a 2 - "$work/product/F" || true
build/mkinstall build -o "$work/c/P.EXE" --method lzw "$work/product" >/dev/null
cp build/dos/COPYTIME.EXE "$work/c/"
cat > "$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c $work/c
c:
COPYTIME P.EXE > T.TXT
exit
CONF
HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 dosbox -conf "$work/dosbox.conf" >/dev/null 2>&1
echo "cycles=$cycles: $(cat "$work/c/T.TXT")"
