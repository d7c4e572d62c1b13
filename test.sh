#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Builds everything (installing what is missing) and runs the whole test suite, with
# as many tests at once as this process has CPUs to run on (nproc honours taskset).
#   ./test.sh            everything, DOSBox and the Debian package included
#   ./test.sh --no-dos   the Linux programs only: no DOSBox, no DOS SETUP.EXE, and so
#                        neither the DOSBox tests nor the package tests
set -euo pipefail
cd "$(dirname "$0")"
setup=(--build)
for arg in "$@"; do
  case "$arg" in
    --no-dos) setup+=(--no-dos) ;;
    *) echo "usage: ./test.sh [--no-dos]" >&2; exit 2 ;;
  esac
done
./setup.sh "${setup[@]}"
ctest --test-dir build --output-on-failure -j"$(nproc)"
