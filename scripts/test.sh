#!/usr/bin/env bash
# Installs whatever Debian packages are missing, configures, builds everything
# (benchmarks included) and runs the whole test suite.
#
#   scripts/test.sh            the optimised build (preset "default")
#   scripts/test.sh asan       the same suite under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

bash scripts/deps.sh

jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
