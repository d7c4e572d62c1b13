#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Speed of the DOS installer's copying in DOSBox: 1 MB of text and 1 MB of programs,
# each LZW-coded and deflate-coded, and 1 MB of stored data, each installed by the real
# SETUP.EXE at cycles=3000 (DOSBox's pace for real-mode programs, about a 386SX) and at
# cycles=max. Prints KB/s of output and each figure's ratio to the stored copy at the
# same pace, and at cycles=3000 the ticks (a MB's) over the ticks aimed at: 60 for
# LZW's text, 85 for its programs, 70 and 80 for deflate's (the copy, the disk and the
# CRC-32 alone take about 23).
#
# The time is the BIOS timer's (0040:006C, 18.2 ticks a second) between the installer's
# key wait on the confirmation screen and the one on the final screen, as KEYFEED.COM
# notes it in each saved screen: the copying itself, to within a tick.
#   ./bench/dos_speed.sh [--keep DIR] [--against SETUP.EXE]
# DIR keeps the products and DOSBox's folders. --against holds the build's SETUP.EXE
# against another bare installer (an older build's, say) at cycles=3000: each product
# installed by one and the other in turn, three times, and the ratio of their ticks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. "$root/bench/dosbox_install.sh"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vexo_dos mkinstall vexo_com_KEYFEED >/dev/null

work=$(mktemp -d)
chmod 0755 "$work"  # DOSBox may run as nobody (below)
keep="" against=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=$2; mkdir -p "$keep"; work=$keep ;;
    --against) against=$(realpath "$2") ;;
    *) echo "usage: $0 [--keep DIR] [--against SETUP.EXE]" >&2; exit 2 ;;
  esac
  shift 2
done
[ -z "$keep" ] && trap 'rm -rf "$work"' EXIT
size=$((1024 * 1024))
pieces=4  # the product's files, 256 KB each

# product NAME: splits standard input's first MB into NAME/FILE1.DAT ... FILE4.DAT.
product() {
  mkdir -p "$work/$1"
  head -c "$size" > "$work/$1/all"
  split -n "$pieces" -d --additional-suffix=.DAT "$work/$1/all" "$work/$1/FILE"
  rm "$work/$1/all"
}
# (cat stops on a broken pipe once head has its megabyte.)
{ find /usr/include -type f -name '*.h' -size +1k | sort | xargs cat 2>/dev/null || true; } | product text
{ find /usr/bin -maxdepth 1 -type f -size +64k | sort | xargs cat 2>/dev/null || true; } | product programs
head -c "$size" /dev/urandom | product stored


# run NAME METHOD CYCLES [STUB]: installs product NAME in DOSBox, built around STUB
# (default: the build's SETUP.EXE); prints the copying's ticks.
run() {
  local name=$1 method=$2 cycles=$3 dir="$work/dosbox-$1-${3// /}" stub=()
  [ -n "${4:-}" ] && stub=(--stub "$4")
  rm -rf "$dir" && mkdir -p "$dir/c"
  chmod 0777 "$dir" "$dir/c"
  "$root/build/mkinstall" build -o "$dir/c/SETUP.EXE" --method "$method" --default-dir 'C:\VEXO' \
    "${stub[@]}" "$work/$name" >/dev/null
  dosbox_install "$dir" "$cycles"
  cmp -s <(cat "$work/$name"/FILE*.DAT) <(cat "$dir/c/VEXO"/FILE*.DAT) ||
    { echo "dos_speed: $name was not installed in full" >&2; exit 1; }
  # Screens 2 and 3: the confirmation and the final screen; ticks at offset 4012.
  local confirm final
  confirm=$(od -An -tu4 -j $((2 * 4096 + 4012)) -N4 "$dir/c/SCREENS.BIN")
  final=$(od -An -tu4 -j $((3 * 4096 + 4012)) -N4 "$dir/c/SCREENS.BIN")
  echo $((final - confirm))
}

printf '%-10s %-16s %7s %8s %9s %8s %8s\n' cycles product ticks seconds "KB/s" "/stored" "/aim"
declare -A aim=([text]=60 [programs]=85 [text-deflate]=70 [programs-deflate]=80)
for cycles in 3000 max; do
  declare -A ticks=()
  ticks[stored]=$(run stored store "$cycles")
  for name in text programs; do
    ticks[$name]=$(run "$name" lzw "$cycles")
    ticks[$name-deflate]=$(run "$name" deflate "$cycles")
  done
  for name in text programs text-deflate programs-deflate stored; do
    t=${ticks[$name]}
    a=${aim[$name]:-0}
    [ "$cycles" = 3000 ] || a=0
    awk -v c="$cycles" -v n="$name" -v t="$t" -v s="${ticks[stored]}" -v kb=$((size / 1024)) -v a="$a" 'BEGIN {
      sec = t / 18.2065; rate = t > 0 ? kb / sec : 0; srate = s > 0 ? kb / (s / 18.2065) : 0
      printf "%-10s %-16s %7d %8.2f %9.0f %8s %8s\n", c, n, t, sec, rate,
             (t > 0 && s > 0) ? sprintf("%.3f", rate / srate) : "-", (a > 0) ? sprintf("%.2f", t / a) : "-" }'
  done
done
echo "(one tick is 55 ms: at max the stored copy takes a few ticks only, so its figures are coarse)"

if [ -n "$against" ]; then
  echo
  printf '%-10s %-9s %15s %15s %8s\n' cycles product "ticks (build)" "ticks (other)" "ratio"
  declare -A mine=() theirs=()
  for name in text programs stored; do mine[$name]="" theirs[$name]=""; done
  for round in 1 2 3; do
    for name in text programs stored; do
      method=lzw
      [ "$name" = stored ] && method=store
      mine[$name]+=" $(run "$name" "$method" 3000)"
      theirs[$name]+=" $(run "$name" "$method" 3000 "$against")"
    done
  done
  for name in text programs stored; do
    awk -v n="$name" -v a="${mine[$name]}" -v b="${theirs[$name]}" 'BEGIN {
      na = split(a, x, " "); split(b, y, " "); sa = 0; sb = 0
      for (i = 1; i <= na; ++i) { sa += x[i]; sb += y[i] }
      printf "%-10s %-9s %15s %15s %8s\n", 3000, n, a, b, (sb > 0 ? sprintf("%.3f", sa / sb) : "-") }'
  done
  echo "(ratio: the build's ticks over the other's, all three rounds together)"
fi
