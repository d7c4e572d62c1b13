#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# mkinstall extract against its peers, measured in one run, the two taking turns:
#   - 10,000 files of 64 to 2,047 bytes (text) against `tar -x` of an uncompressed tar
#     of the same files, on tmpfs (/dev/shm) and on the disk (--disk, default the
#     build folder); microseconds a file, the ratio, and the system calls a file of
#     each (strace -c -f, one run);
#   - one file of 1 GiB (C headers and programs) against `zstd -d` of the same file
#     coded by `zstd -3`, and coded deflate against `gzip -d` of it (gzip -6): seconds
#     and the ratio (deflate where mkinstall carries the DOS installer, whose reader
#     alone takes it);
#   - the largest resident size of `extract` and `test` of both installers (GNU time).
# Medians of --runs turns (default 5). Needs tar, zstd, strace and GNU time.
#   ./bench/extract_speed.sh [--runs N] [--disk DIR] [--files-only|--big-only]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=5 disk="$root/build" only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --disk) disk=$2; shift 2 ;;
    --files-only|--big-only) only=$1; shift ;;
    *) echo "usage: $0 [--runs N] [--disk DIR] [--files-only|--big-only]" >&2; exit 2 ;;
  esac
done
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j8 --target mkinstall >/dev/null
mk="$root/build/mkinstall"

work=$(mktemp -d "$disk/extract-bench.XXXXXX")
shm=$(mktemp -d /dev/shm/extract-bench.XXXXXX)
trap 'rm -rf "$work" "$shm"' EXIT

# seconds CMD...: the command's wall time.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# calls CMD...: the system calls the command made, its threads' included.
calls() {
  strace -f -c -o "$work/calls" "$@" >/dev/null
  awk '$NF == "total" { print $(NF - 2) }' "$work/calls"
}
# fresh DIR: an empty DIR.
fresh() { rm -rf "$1" && mkdir -p "$1"; }
# max_rss CMD...: the command's largest resident size in MB.
max_rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }

# turns NAME_A "CMD_A" NAME_B "CMD_B" OUT: both commands, `runs` times each, taking
# turns, OUT emptied before each; prints the two medians.
turns() {
  local a=() b=()
  for _ in $(seq 1 "$runs"); do
    fresh "$5"; sync; a+=("$(seconds bash -c "$2")")
    fresh "$5"; sync; b+=("$(seconds bash -c "$4")")
  done
  echo "$(printf '%s\n' "${a[@]}" | median) $(printf '%s\n' "${b[@]}" | median)"
}

files=10000
if [ "$only" != --big-only ]; then
  # The small files: pieces of the licence texts at varying places and sizes.
  mkdir -p "$work/many"
  find /usr/share/common-licenses -type f | sort | xargs cat | awk -v n=$files -v dir="$work/many" '
    BEGIN { RS = "^$"; srand(21) }
    { for (i = 0; i < n; i++) { size = 64 + int(rand() * 1984); at = 1 + int(rand() * (length($0) - size))
        f = sprintf("%s/F%05d.TXT", dir, i); printf "%s", substr($0, at, size) > f; close(f) } }'
  "$mk" build -o "$work/many.exe" --method lzw --default-dir 'C:\VEXO' "$work/many" >/dev/null
  tar -cf "$work/many.tar" -C "$work/many" .
  printf '%-22s %10s %10s %8s %12s %12s\n' "10,000 files" "ours us" "tar -x us" ratio "ours calls" "tar calls"
  for place in "tmpfs:$shm" "disk:$work"; do
    out="${place#*:}/out"
    read -r ours tar < <(turns ours "'$mk' extract '$work/many.exe' '$out'" tar "tar -xf '$work/many.tar' -C '$out'" "$out")
    fresh "$out"; oc=$(calls "$mk" extract "$work/many.exe" "$out")
    fresh "$out"; tc=$(calls tar -xf "$work/many.tar" -C "$out")
    awk -v p="${place%%:*}" -v o="$ours" -v t="$tar" -v oc="$oc" -v tc="$tc" -v n=$files 'BEGIN {
      printf "%-22s %10.1f %10.1f %7.2fx %12.1f %12.1f\n", "extract, " p, o * 1e6 / n, t * 1e6 / n, o / t, oc / n, tc / n }'
  done
  fresh "$shm/out"
  echo "resident MB: extract $(max_rss "$mk" extract "$work/many.exe" "$shm/out"), test $(max_rss "$mk" test "$work/many.exe")"
  rm -rf "$work/many" "$shm/out"
fi

if [ "$only" != --files-only ]; then
  # One file of 1 GiB: C headers, then programs, repeated.
  mkdir -p "$work/big"
  # (The rounds after head has its GiB end at once on the broken pipe.)
  for _ in $(seq 1 16); do
    find /usr/include -type f -name '*.h' | sort | xargs cat
    find /usr/bin -maxdepth 1 -type f -size +64k | sort | xargs cat
  done 2>/dev/null | head -c $((1 << 30)) > "$work/big/BIG.DAT" || true
  "$mk" build -o "$work/big.exe" --method lzw --default-dir 'C:\VEXO' "$work/big" >/dev/null
  zstd -q -3 -T1 "$work/big/BIG.DAT" -o "$work/big.zst"
  deflate=false
  if "$mk" build -q -o "$work/big-deflate.exe" --method deflate --default-dir 'C:\VEXO' "$work/big" 2>/dev/null; then
    deflate=true
    gzip -6 -c "$work/big/BIG.DAT" > "$work/big.gz"
  fi
  rm -rf "$work/big"
  printf '%-22s %10s %10s %8s\n' "one file of 1 GiB" "ours s" "zstd -d s" ratio
  for place in "tmpfs:$shm" "disk:$work"; do
    out="${place#*:}/out"
    read -r ours zst < <(turns ours "'$mk' extract '$work/big.exe' '$out'" zstd "zstd -q -d -T1 '$work/big.zst' -o '$out/BIG.DAT'" "$out")
    awk -v p="${place%%:*}" -v o="$ours" -v z="$zst" 'BEGIN { printf "%-22s %10.2f %10.2f %7.2fx\n", "extract, " p, o, z, o / z }'
    rm -rf "$out"
  done
  if $deflate; then
    printf '%-22s %10s %10s %8s\n' "the same, deflate" "ours s" "gzip -d s" ratio
    for place in "tmpfs:$shm" "disk:$work"; do
      out="${place#*:}/out"
      read -r ours gz < <(turns ours "'$mk' extract '$work/big-deflate.exe' '$out'" gzip "gzip -dc '$work/big.gz' > '$out/BIG.DAT'" "$out")
      awk -v p="${place%%:*}" -v o="$ours" -v g="$gz" 'BEGIN { printf "%-22s %10.2f %10.2f %7.2fx\n", "extract, " p, o, g, o / g }'
      rm -rf "$out"
    done
  fi
  fresh "$shm/out"
  echo "resident MB: extract $(max_rss "$mk" extract "$work/big.exe" "$shm/out"), test $(max_rss "$mk" test "$work/big.exe")"
fi
echo "(ratio: our time over the peer's; below 1 is faster)"
