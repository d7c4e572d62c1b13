#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Runs every fuzz target for SECONDS each (default 60), from seeds made by mkinstall
# at run time; fails on any finding (crash, sanitizer report, leak, time-out).
#   fuzz/run.sh [SECONDS]
# Builds the fuzz targets first (./setup.sh --fuzz: clang, libFuzzer, build-fuzz).
# Findings are kept in build-fuzz/findings/TARGET/, corpora in build-fuzz/corpus/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
./setup.sh --fuzz >/dev/null

# Seeds: installers of the sample product, coded and stored, and one of 60 small files
# (more trailer entries than the reader holds at a time), behind a bare MZ program
# (the fuzz build has no DOS program) whose 64-byte header keeps the locator's place
# free, as the DOS SETUP.EXE's does, and ends with its mark (so that deflate is coded
# for it): each carries a locator and a trailer. Its image is the header and 16 bytes
# of code (mov ax,4C00h; int 21h). And paths and keys.
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
{ printf 'MZ\120\0\001\0\0\0\004\0'; head -c 14 /dev/zero; printf '\034\0'; head -c 30 /dev/zero
  printf 'VEXO-INF\270\0\114\315\041'; head -c 11 /dev/zero; } >"$seeds/stub.exe"
for method in lzw store deflate; do
  "$build/mkinstall" build -o "$seeds/SETUP-$method.EXE" --method "$method" --stub "$seeds/stub.exe" \
    --default-dir 'C:\GAMES\VEXO' samples/product >/dev/null
done
mkdir "$seeds/many"
for i in $(seq 1 60); do printf 'file %d\r\n' "$i" >"$seeds/many/F$i.TXT"; done
"$build/mkinstall" build -q -o "$seeds/SETUP-many.EXE" --stub "$seeds/stub.exe" --default-dir 'C:\VEXO' "$seeds/many" >/dev/null
# A tree whose folders meet what the scratch drive plants: a real folder (DATA) with a
# link inside (DATA\LINK), a link in a folder's place (SUB), a file in one's (NOTDIR).
mkdir -p "$seeds/tree/DATA/LINK" "$seeds/tree/SUB/DEEP" "$seeds/tree/NOTDIR" "$seeds/tree/EMPTY"
printf 'level\r\n' >"$seeds/tree/DATA/LEVEL1.DAT"
printf 'inside\r\n' >"$seeds/tree/DATA/LINK/IN.TXT"
printf 'deep\r\n' >"$seeds/tree/SUB/DEEP/D.TXT"
printf 'not\r\n' >"$seeds/tree/NOTDIR/N.TXT"
cp samples/product/README.TXT "$seeds/tree/"
"$build/mkinstall" build -q -o "$seeds/SETUP-tree.EXE" --stub "$seeds/stub.exe" --default-dir 'C:\VEXO' "$seeds/tree" >/dev/null
seeds_of() {  # target -> folder of seeds
  local dir="$seeds/$1"
  mkdir -p "$dir"
  case "$1" in
    fuzz_payload|fuzz_lzw|fuzz_mkinstall) cp "$seeds"/SETUP-*.EXE "$dir"/ ;;
    fuzz_prepare_directory) printf 'C:\\GAMES\\VEXO' >"$dir/dir"; printf '..\\LINK\\X' >"$dir/up" ;;
    fuzz_edit_line) printf 'C:\\VEXO\0\x08\x08games\0\x47x\r' >"$dir/keys" ;;
    fuzz_record_name) printf 'README.TXT' >"$dir/name" ;;
    fuzz_inflate) printf '\003\000\000\113\114\112\006\000' >"$dir/abc" ;;  # "abc": its size, a fixed block
  esac
  echo "$dir"
}

failed=0
for target in "$build"/fuzz_*; do
  name=$(basename "$target")
  corpus="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  log="$build/findings/$name.log"
  # mkinstall's messages would fill the log: its standard output and error are closed
  # (libFuzzer's and the sanitizers' reports still come).
  quiet=()
  [ "$name" = fuzz_mkinstall ] && quiet=(-close_fd_mask=3)
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${quiet[@]}" \
       -artifact_prefix="$findings/" "$corpus" "$(seeds_of "$name")" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$name: no finding in ${seconds}s, $runs runs ($((runs / seconds)) runs/s)"
  else
    echo "$name: FINDING (see $log and $findings/)"
    tail -n 30 "$log"
    failed=1
  fi
done
exit $failed
