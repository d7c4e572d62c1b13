#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# mkinstall extract and build against their peers, each row with its target and
# whether it is met. Every command runs pinned to the same cores (--cpus, default
# 0-2: three cores; the rows for one and two cores take the first of them), the two
# contenders of a row taking turns, medians of --runs turns (default 7):
#   - text files of 200 to 8,191 bytes against `tar -x` of an uncompressed tar of the
#     same files, on tmpfs (/dev/shm): the sample product (4 files), 1,000, 10,000 and
#     100,000 files, and 10,000 on one core; microseconds a file, the ratio, and the
#     system calls a file of each (strace -c -f, one run); 10,000 files on the disk
#     (--disk, default the build folder) for the record; whether a third core makes
#     the 10,000 faster than two do;
#   - one file of 1 GiB, text (C headers) and mixed (C headers and programs), against
#     `zstd -d` of the same file coded by `zstd -3`, on 3, 2 and 1 cores; the mixed one
#     coded deflate against `gzip -d` of it (gzip -6), on 3 cores: at least 2x faster;
#   - `mkinstall build` with the default coder against `compress` over 128 MiB of the
#     mixed data: on three cores, and MB/s on one; on three in front of a program
#     that reads no deflate, for the record;
#   - the largest resident size of `extract` and `test` (GNU time), and of `build`.
# Needs tar, zstd, gzip, ncompress, strace, bc and GNU time.
#   ./bench/extract_speed.sh [--runs N] [--cpus LIST] [--disk DIR] [--files-only|--big-only|--build-only]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=7 cpus=0-2 disk="$root/build" only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --disk) disk=$2; shift 2 ;;
    --files-only|--big-only|--build-only) only=$1; shift ;;
    *) echo "usage: $0 [--runs N] [--cpus LIST] [--disk DIR] [--files-only|--big-only|--build-only]" >&2; exit 2 ;;
  esac
done
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j8 --target mkinstall >/dev/null
mk="$root/build/mkinstall"
# The cores of --cpus, one by one: the first one and the first two for those rows.
mapfile -t core < <(taskset -c "$cpus" sh -c 'grep Cpus_allowed_list /proc/self/status' |
  awk '{ n = split($2, r, ","); for (i = 1; i <= n; i++) { m = split(r[i], b, "-"); for (c = b[1]; c <= b[m]; c++) print c } }')
three=$cpus two="${core[0]},${core[1]:-${core[0]}}" one=${core[0]}

work=$(mktemp -d "$disk/extract-bench.XXXXXX")
shm=$(mktemp -d /dev/shm/extract-bench.XXXXXX)
trap 'rm -rf "$work" "$shm"' EXIT
# bare_mz FILE: a bare MZ header, a DOS program of nothing (vexo-setup and mkinstall
# run the payload without it; it reads no deflate).
bare_mz() { { printf 'MZ\100\0\1\0\0\0\2'; head -c 15 /dev/zero; printf '\34'; head -c 39 /dev/zero; } > "$1"; }
# The DOS program in front of the payloads: the built-in one, or else a bare MZ header.
stub=$work/stub.exe
"$mk" stub -o "$stub" 2>/dev/null || bare_mz "$stub"

# seconds CORES CMD: the command's wall time on those cores, run from this shell (no
# shell of its own started in the time).
seconds() {
  local start=$EPOCHREALTIME
  eval "taskset -c '$1' $2" >/dev/null
  echo "$EPOCHREALTIME - $start" | bc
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
# verdict RATIO MOST: "at most MOST: met" when RATIO is at most MOST, else "...: NOT MET";
# nothing without MOST (a row for the record).
verdict() {
  [ -n "$2" ] || return 0
  awk -v r="$1" -v m="$2" 'BEGIN { printf "at most %.2fx: %s\n", m, (r <= m) ? "met" : "NOT MET" }'
}

# turns CORES "CMD_A" "CMD_B" OUT: both commands, `runs` times each, taking turns, OUT
# emptied (and the disk synced) before each; prints the two medians.
turns() {
  local a=() b=()
  for _ in $(seq 1 "$runs"); do
    fresh "$4"; sync; a+=("$(seconds "$1" "$2")")
    fresh "$4"; sync; b+=("$(seconds "$1" "$3")")
  done
  echo "$(printf '%s\n' "${a[@]}" | median) $(printf '%s\n' "${b[@]}" | median)"
}

# text_files N DIR: N files of 200 to 8,191 bytes, pieces of the licence texts.
text_files() {
  mkdir -p "$2"
  find /usr/share/common-licenses -type f | sort | xargs cat | awk -v n="$1" -v dir="$2" '
    BEGIN { RS = "^$"; srand(21) }
    { for (i = 0; i < n; i++) { size = 200 + int(rand() * 7992); at = 1 + int(rand() * (length($0) - size))
        f = sprintf("%s/F%05d.TXT", dir, i); printf "%s", substr($0, at, size) > f; close(f) } }'
}

# files_row LABEL CORES PRODUCT_DIR PLACE MOST: extract of the product's installer against
# tar -x of its tar into PLACE/out, a file's microseconds and the verdict against MOST.
files_row() {
  local label=$1 cores=$2 product=$3 out=$4/out most=$5 n ours tar oc tc
  n=$(find "$product" -type f | wc -l)
  read -r ours tar < <(turns "$cores" "'$mk' extract '$product.exe' '$out'" "tar -xf '$product.tar' -C '$out'" "$out")
  fresh "$out"; oc=$(calls taskset -c "$cores" "$mk" extract "$product.exe" "$out")
  fresh "$out"; tc=$(calls taskset -c "$cores" tar -xf "$product.tar" -C "$out")
  rm -rf "$out"
  awk -v l="$label" -v o="$ours" -v t="$tar" -v oc="$oc" -v tc="$tc" -v n="$n" -v v="$(verdict "$(echo "$ours / $tar" | bc -l)" "$most")" 'BEGIN {
    printf "%-30s %9.1f %9.1f %7.2fx %7.1f %7.1f  %s\n", l, o * 1e6 / n, t * 1e6 / n, o / t, oc / n, tc / n, v }'
}

# product NAME N: a product of N text files (or the sample's 4 files), its installer
# and its tar, in the work folder.
product() {
  if [ "$2" = sample ]; then cp -r "$root/samples/product" "$work/$1"; else text_files "$2" "$work/$1"; fi
  "$mk" build -q -o "$work/$1.exe" --stub "$stub" --method lzw "$work/$1"
  tar -cf "$work/$1.tar" -C "$work/$1" .
}

if [ -z "$only" ] || [ "$only" = --files-only ]; then
  printf '%-30s %9s %9s %8s %7s %7s\n' "files, tmpfs unless said" "ours us" "tar us" ratio "calls" "tar's"
  product sample sample
  files_row "the 4-file sample" "$three" "$work/sample" "$shm" 1.5
  product f1000 1000
  files_row "1,000 files" "$three" "$work/f1000" "$shm" 1.2
  product f10000 10000
  files_row "10,000 files" "$three" "$work/f10000" "$shm" 1.05
  files_row "10,000 files, one core" "$one" "$work/f10000" "$shm" 1.2
  files_row "10,000 files, disk" "$three" "$work/f10000" "$work" ""
  # A third core: the 10,000 files on two and on three, taking turns.
  read -r on2 on3 < <(turns "$two" "'$mk' extract '$work/f10000.exe' '$shm/out'" "taskset -c '$three' '$mk' extract '$work/f10000.exe' '$shm/out'" "$shm/out")
  awk -v a="$on2" -v b="$on3" 'BEGIN { printf "%-30s %9.3f s on 2 cores, %.3f s on 3: %s\n", "a third core, 10,000 files", a, b, (b < a * 0.98) ? "gains" : "NO GAIN" }'
  fresh "$shm/out"
  echo "resident MB: extract $(max_rss "$mk" extract "$work/f10000.exe" "$shm/out"), test $(max_rss "$mk" test "$work/f10000.exe") (about 8)"
  rm -rf "$shm/out" "$work/f10000"
  product f100000 100000
  files_row "100,000 files" "$three" "$work/f100000" "$shm" 1.05
  rm -rf "$work"/f*
fi

# big NAME: one file of 1 GiB, C headers ("text") or C headers and programs ("mixed"),
# repeated; its installer and its zstd -3 file.
big() {
  mkdir -p "$work/$1"
  # (The rounds after head has its GiB end at once on the broken pipe.)
  for _ in $(seq 1 1000); do
    find /usr/include -type f -name '*.h' | sort | xargs cat
    [ "$1" = text ] || find /usr/bin -maxdepth 1 -type f -size +64k | sort | xargs cat
  done 2>/dev/null | head -c $((1 << 30)) > "$work/$1/BIG.DAT" || true
  "$mk" build -q -o "$work/$1.exe" --stub "$stub" --method lzw "$work/$1"
  zstd -q -3 -T1 "$work/$1/BIG.DAT" -o "$work/$1.zst"
  # Deflate, where the program in front is ours (only its reader takes deflate), and
  # gzip -6 of the same file.
  if [ "$1" = mixed ] && "$mk" build -q -o "$work/$1-deflate.exe" --stub "$stub" --method deflate "$work/$1" 2>/dev/null; then
    gzip -6 -c "$work/$1/BIG.DAT" > "$work/$1.gz"
  fi
}

if [ -z "$only" ] || [ "$only" = --big-only ]; then
  printf '%-30s %9s %9s %8s\n' "one file of 1 GiB, tmpfs" "ours s" "zstd -d s" ratio
  for kind in text mixed; do
    big "$kind"
    [ "$kind" = mixed ] && head -c $((128 << 20)) "$work/mixed/BIG.DAT" > "$work/build.dat"
    rm -rf "${work:?}/$kind"
    for cores in "3:$three" "2:$two" "1:$one"; do
      read -r ours zst < <(turns "${cores#*:}" "'$mk' extract '$work/$kind.exe' '$shm/out'" "zstd -q -d -T1 '$work/$kind.zst' -o '$shm/out/BIG.DAT'" "$shm/out")
      awk -v l="$kind, ${cores%%:*} core$([ "${cores%%:*}" = 1 ] || echo s)" -v o="$ours" -v z="$zst" -v v="$(verdict "$(echo "$ours / $zst" | bc -l)" 1)" 'BEGIN {
        printf "%-30s %9.3f %9.3f %7.2fx  %s\n", l, o, z, o / z, v }'
    done
    if [ -f "$work/$kind.gz" ]; then
      read -r ours gz < <(turns "$three" "'$mk' extract '$work/$kind-deflate.exe' '$shm/out'" "gzip -dc '$work/$kind.gz' > '$shm/out/BIG.DAT'" "$shm/out")
      awk -v l="deflate, $kind, vs gzip -d" -v o="$ours" -v g="$gz" -v v="$(verdict "$(echo "$ours / $gz" | bc -l)" 0.5)" 'BEGIN {
        printf "%-30s %9.3f %9.3f %7.2fx  %s\n", l, o, g, o / g, v }'
    fi
    fresh "$shm/out"
    echo "resident MB: extract $(max_rss "$mk" extract "$work/$kind.exe" "$shm/out"), test $(max_rss "$mk" test "$work/$kind.exe") (about 8)"
    rm -rf "$shm/out" "$work/$kind.exe" "$work/$kind.zst" "$work/$kind-deflate.exe" "$work/$kind.gz"
  done
fi

if [ -z "$only" ] || [ "$only" = --build-only ]; then
  if [ ! -f "$work/build.dat" ]; then big mixed; head -c $((128 << 20)) "$work/mixed/BIG.DAT" > "$work/build.dat"; rm -rf "$work"/mixed*; fi
  mkdir -p "$work/src" && mv "$work/build.dat" "$work/src/BUILD.DAT"
  size=$(stat -c %s "$work/src/BUILD.DAT")
  build="'$mk' build -q -o '$work/out.exe' --stub '$stub' '$work/src'"
  printf '%-30s %9s %9s %8s\n' "build, 128 MiB mixed" "ours s" "compress" ratio
  read -r ours z < <(turns "$three" "$build" "compress -c '$work/src/BUILD.DAT' > '$work/out.Z'" "$shm/out")
  awk -v o="$ours" -v z="$z" -v v="$(verdict "$(echo "$ours / $z" | bc -l)" 1)" 'BEGIN {
    printf "%-30s %9.3f %9.3f %7.2fx  %s\n", "default coder, 3 cores", o, z, o / z, v }'
  read -r ours z < <(turns "$one" "$build" "compress -c '$work/src/BUILD.DAT' > '$work/out.Z'" "$shm/out")
  awk -v o="$ours" -v z="$z" -v n="$size" -v v="$(awk -v o="$ours" -v n="$size" 'BEGIN { print (n / o / 1e6 >= 50) ? "met" : "NOT MET" }')" 'BEGIN {
    printf "%-30s %9.3f %9.3f %7.2fx  %.1f MB/s a CPU, at least 50: %s\n", "default coder, 1 core", o, z, o / z, n / o / 1e6, v }'
  # The same in front of a program that reads no deflate (a bare MZ header): auto then
  # weighs stored against LZW alone, and the LZW look-ahead is all of the work.
  bare=$work/bare.exe
  bare_mz "$bare"
  read -r ours z < <(turns "$three" "'$mk' build -q -o '$work/bare-out.exe' --stub '$bare' '$work/src'" "compress -c '$work/src/BUILD.DAT' > '$work/out.Z'" "$shm/out")
  awk -v o="$ours" -v z="$z" -v n="$(stat -c %s "$work/bare-out.exe")" 'BEGIN {
    printf "%-30s %9.3f %9.3f %7.2fx  (for the record; installer %d bytes)\n", "no deflate (LZW), 3 cores", o, z, o / z, n }'
  echo "resident MB: build $(max_rss taskset -c "$three" "$mk" build -q -o "$work/out.exe" --stub "$stub" "$work/src") (about 7)"
  echo "installer $(stat -c %s "$work/out.exe") bytes, compress $(stat -c %s "$work/out.Z") bytes"
fi
echo "(ratio: our time over the peer's; below 1 is faster)"
