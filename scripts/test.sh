#!/usr/bin/env bash
# Installs whatever Debian packages are missing, configures, builds everything
# (benchmarks included) and runs the whole test suite.
#
#   scripts/test.sh            the optimised build (preset "default")
#   scripts/test.sh asan       the same suite under AddressSanitizer and UBSan
#   scripts/test.sh clang      builds the fuzz targets with clang (a compile and link check: the
#                              fuzz build needs clang, and only it keeps clang compiling the code)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

bash scripts/deps.sh

jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
if [ "$preset" = clang ]; then
  exit 0
fi
ctest --preset "$preset" -j "$jobs"
