#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Tries the README's two commands on a fresh Debian, as a new user would: builds a
# minimal Debian bookworm (mmdebstrap --variant=minbase, installed when missing),
# clones this checkout's committed state into it, and there runs `./setup.sh`
# without a terminal (the build, then the sample installer listed, tested and
# extracted in place of the installation's screens) and `./test.sh`. Nothing is
# kept: the system lives in a temporary folder for the run.
#   scripts/fresh-debian.sh            the whole build and suite
#   scripts/fresh-debian.sh --no-dos   the Linux programs only (both commands with --no-dos)
# MIRROR names the Debian mirror (default http://deb.debian.org/debian). Needs root, or
# user namespaces for mmdebstrap's unshare mode, and the network. Takes a while (the
# packages, then the whole build and suite): it is not part of the test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mirror=${MIRROR:-http://deb.debian.org/debian}
flags=()
for arg in "$@"; do
  case "$arg" in
    --no-dos) flags+=(--no-dos) ;;
    *) echo "usage: scripts/fresh-debian.sh [--no-dos]" >&2; exit 2 ;;
  esac
done

if ! command -v mmdebstrap >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "mmdebstrap is missing: sudo apt-get install mmdebstrap" >&2
    exit 1
  fi
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap >/dev/null
fi

commit=$(git -C "$here" rev-parse --short HEAD)
shown=${flags[*]:+ ${flags[*]}}
echo "Fresh Debian bookworm (minbase), the checkout at $commit: ./setup.sh$shown </dev/null, then ./test.sh$shown"
start=$SECONDS
# The hooks run with the new system's /proc, /sys and /dev mounted: the first clones
# the checkout into it, the second runs the two commands there as root and counts the
# packages setup.sh brought in. The system is thrown away at the end (target /dev/null).
mmdebstrap --variant=minbase --quiet \
  --customize-hook="git clone --quiet '$here' \"\$1/root/vexo\"" \
  --customize-hook="chroot \"\$1\" sh -c 'before=\$(dpkg-query -W | wc -l) &&
      cd /root/vexo && ./setup.sh ${flags[*]} </dev/null && ./test.sh ${flags[*]} &&
      echo \"setup.sh installed \$((\$(dpkg-query -W | wc -l) - before)) packages\"'" \
  bookworm /dev/null "$mirror"
echo "The fresh Debian passed ./setup.sh$shown </dev/null and ./test.sh$shown in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
