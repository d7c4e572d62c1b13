#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# Builds the benchmark and runs it: ./bench/run.sh [options of vexo_bench]
# (needs Debian's ncompress and gzip; ./setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vexo_bench mkinstall >/dev/null
exec build/vexo_bench "$@"
