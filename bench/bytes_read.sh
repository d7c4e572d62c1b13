#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Bytes read from the installer file, over the file's size, for three installers (all
# LZW): 1 MB of licence text in one file, 1 MB of zeros in one file, and 200 text
# files of 3 KB. Each is read by SETUP.EXE in DOSBox (what DOSBox reads from the host
# file for the installer's own handle), by `mkinstall test` and by `vexo-setup` in a
# tmux pane; strace counts the bytes that the reads on the installer file returned.
# Each byte of the payload read once gives about 1 (less where the program in front
# is not read).
#   ./bench/bytes_read.sh [--keep DIR]   (DIR: keep the installers and the traces)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. "$root/bench/dosbox_install.sh"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j8 --target vexo_dos mkinstall vexo-setup vexo_com_KEYFEED >/dev/null

work=$(mktemp -d)
chmod 0755 "$work"  # DOSBox may run as nobody (below)
if [ "${1:-}" = "--keep" ]; then work=$2; mkdir -p "$work"; chmod 0755 "$work"; else trap 'rm -rf "$work"' EXIT; fi

# The products: licence text repeated up to 1 MB, 1 MB of zeros, and 200 pieces of
# 3 KB of that text.
licences=$(find /usr/share/common-licenses -type f | sort)
text() { for _ in $(seq 1 $(($1 / 200000 + 1))); do cat $licences; done | head -c "$1" || true; }
mkdir -p "$work/text" "$work/zeros" "$work/many"
text 1048576 > "$work/text/LICENCE.TXT"
head -c 1048576 /dev/zero > "$work/zeros/ZEROS.DAT"
text $((200 * 3072 + 7 * 200)) > "$work/all"
for i in $(seq 1 200); do
  # Each piece starts at another place, so that the files are not all alike.
  tail -c +$((i * 3079)) "$work/all" | head -c 3072 > "$work/many/T$i.TXT" || true
done

# bytes_read TRACE FILE [N]: the bytes the reads of TRACE (strace -y) returned from
# FILE, on the descriptors opened for it: the last N opens (DOSBox's loader reads the
# program through opens of its own first), every open without N. Then the 512-byte
# sectors those reads touched, and the seeks back on the first of those descriptors:
# the payload's, which the installer reads front to back (its trailer has a
# descriptor of its own).
bytes_read() {
  awk -v file="$2" -v last="${3:-0}" '
    function session_of(line,   fd) { match(line, /\([0-9]+</); fd = substr(line, RSTART + 1, RLENGTH - 2); return fd }
    index($0, file) && /openat2?\(/ && $NF ~ /^[0-9]+</ { split($NF, a, "<"); opens++; session[a[1]] = opens; pos[opens] = 0; next }
    index($0, "<" file ">") && /lseek\(/ { fd = session_of($0); s = session[fd]; to = $NF + 0
      if ($NF ~ /^[0-9]+$/) { if (to < pos[s]) back[s]++; pos[s] = to }; next }
    index($0, "<" file ">") && /(read|pread64)\(/ {
      n = $NF; if (n !~ /^[0-9]+$/) next
      fd = session_of($0); s = session[fd]; at = pos[s]
      if ($0 ~ /pread64\(/) { split($0, f, ", "); at = f[length(f) - 0] + 0; sub(/\).*/, "", at) }
      if ($0 ~ /pread64\(/) { m = $0; sub(/\) = [0-9]+$/, "", m); k = split(m, f, ", "); at = f[k] + 0 }
      else pos[s] = at + n
      bytes[s] += n; if (n > 0) sectors[s] += int((at + n + 511) / 512) - int(at / 512) }
    END { total = 0; secs = 0; first = last ? opens - last + 1 : 1
      for (s = first; s <= opens; s++) { total += bytes[s]; secs += sectors[s] }
      print total, secs, back[first] + 0 }' "$1"
}

# dos NAME: SETUP.EXE installs product NAME in DOSBox; prints the bytes it read.
dos() {
  local dir="$work/dos-$1"
  rm -rf "$dir" && mkdir -p "$dir/c"
  chmod 0777 "$dir" "$dir/c"
  cp "$work/$1.exe" "$dir/c/SETUP.EXE"
  dosbox_install "$dir" max strace -ff -y -e trace=openat,openat2,read,pread64,lseek -o "$dir/trace"
  check_installed "$1" "$dir/c/VEXO"
  cat "$dir"/trace.* > "$dir/trace"
  bytes_read "$dir/trace" "$dir/c/SETUP.EXE" 2
}

# mkinstall_test NAME: the bytes `mkinstall test` read.
mkinstall_test() {
  strace -y -e trace=openat,openat2,read,pread64,lseek -o "$work/mk-$1.trace" "$root/build/mkinstall" test "$work/$1.exe" >/dev/null
  bytes_read "$work/mk-$1.trace" "$work/$1.exe"
}

# vexo_setup NAME: vexo-setup installs product NAME in a tmux pane of 80 x 25; the
# keys go in as each screen waits for them. Prints the bytes it read.
vexo_setup() {
  local dir="$work/host-$1" socket="vexo-bytes-$$-$1"
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$work/$1.exe" "$dir/SETUP.EXE"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -e TERM=xterm-256color -e LANG=C.UTF-8 \
    "cd $dir && strace -y -e trace=openat,openat2,read,pread64,lseek -o trace $root/build/vexo-setup SETUP.EXE; touch done; sleep 60"
  local waits=("Welcome" "Please edit" "will now start" "VEXO is now installed") keys=(Enter Enter Enter Escape)
  for i in 0 1 2 3; do
    for _ in $(seq 1 600); do
      tmux -L "$socket" capture-pane -p 2>/dev/null | grep -q "${waits[$i]}" && break
      sleep 0.05
    done
    tmux -L "$socket" send-keys "${keys[$i]}"
  done
  for _ in $(seq 1 600); do [ -e "$dir/done" ] && break; sleep 0.05; done
  tmux -L "$socket" kill-server 2>/dev/null || true
  check_installed "$1" "$dir/VEXO"
  bytes_read "$dir/trace" "$dir/SETUP.EXE"
}

# check_installed NAME DIR: every file of product NAME arrived in DIR.
check_installed() {
  diff -r "$work/$1" "$2" >/dev/null || { echo "bytes_read: $1 was not installed in full in $2" >&2; exit 1; }
}

printf '%-6s %10s %22s %14s %14s\n' product "file" "SETUP.EXE" "mkinstall" "vexo-setup"
for name in text zeros many; do
  "$root/build/mkinstall" build -o "$work/$name.exe" --method lzw --default-dir 'C:\VEXO' "$work/$name" >/dev/null
  size=$(stat -c %s "$work/$name.exe")
  d=$(dos "$name") m=$(mkinstall_test "$name") v=$(vexo_setup "$name")
  read -r db ds dk <<<"$d"
  awk -v n="$name" -v s="$size" -v d="$db" -v ds="$ds" -v dk="$dk" -v m="${m%% *}" -v v="${v%% *}" 'BEGIN {
    printf "%-6s %10d %8d %5.2f %5d %2d %8d %5.2f %8d %5.2f\n", n, s, d, d / s, ds, dk, m, m / s, v, v / s }'
done
echo "(bytes read and their ratio to the installer file's size; for SETUP.EXE also the"
echo " 512-byte sectors read and the seeks back on the payload's handle)"
