# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Sourced by the DOS benchmarks (with $root the checkout): one installation by the
# SETUP.EXE in DIR/c, in headless DOSBox, with Enter on the welcome, directory and
# confirmation screens and Esc on the final one (KEYFEED types them).
#   dosbox_install DIR CYCLES [COMMAND...]    COMMAND (strace ...) runs DOSBox
dosbox_install() {
  local dir=$1 cycles=$2
  shift 2
  cp "$root/build/dos/KEYFEED.COM" "$dir/c/"
  printf '\r\x1c\xff\xff\r\x1c\xff\xff\r\x1c\xff\xff\x1b\x01\xff\xff' > "$dir/c/KEYS.BIN"
  cat > "$dir/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
cycles=$cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
@echo off
mount c $dir/c
c:
KEYFEED
SETUP.EXE
exit
CONF
  # DOSBox as root would pass over the installer's read-only checks: it runs as nobody.
  local as=()
  [ "$(id -u)" -eq 0 ] && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  env HOME="$dir" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 300 \
    "$@" "${as[@]}" dosbox -conf "$dir/dosbox.conf" >/dev/null 2>&1
}
