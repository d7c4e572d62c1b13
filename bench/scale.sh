#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Builds and runs the benchmark of costs that must grow with the work alone:
#   ./bench/scale.sh [--work DIR] [--files N] [--runs N] [--sizes MIB...] [--files-only|--memory-only]
# (DIR: a folder on the file system to measure, /dev/shm for tmpfs; the work is done in
# a new folder in it, removed at the end. Needs tmux, ncompress, gzip.)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vexo_scale_bench mkinstall vexo-setup >/dev/null
exec build/vexo_scale_bench "$@"
