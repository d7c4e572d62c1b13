#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh --build
ctest --test-dir build --output-on-failure -j"$(nproc)"
