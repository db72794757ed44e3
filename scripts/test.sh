#!/usr/bin/env bash
# Sets up the machine, builds Corvane and runs the whole test suite.
#   scripts/test.sh            plain build (what CI runs)
#   scripts/test.sh sanitize   the same suite under AddressSanitizer and UBSan
# The server tests run against a throwaway PostgreSQL cluster that this script starts in a
# temporary folder and stops (and removes) at the end, however the run ends.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

cluster=$(mktemp -d "${TMPDIR:-/tmp}/corvane-pg.XXXXXX")
finish() {
  bash scripts/pg-cluster.sh stop "$cluster" || true
  rm -rf "$cluster"
}
trap finish EXIT
bash scripts/pg-cluster.sh start "$cluster"
eval "$(bash scripts/pg-cluster.sh env "$cluster")"
ctest --preset "$preset" -j "$(nproc)"
