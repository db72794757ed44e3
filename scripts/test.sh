#!/usr/bin/env bash
# Sets up the machine, builds Corvane and runs the whole test suite.
#   scripts/test.sh            plain build (what CI runs)
#   scripts/test.sh sanitize   the same suite under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
