#!/usr/bin/env bash
# Sets up the machine, builds Corvane and starts it in the folder run/ (which holds the
# database and the user guide's assets/ folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target corvane
mkdir -p run
if [ -d assets ]; then rm -rf run/assets && cp -r assets run/assets; fi
cd run
exec ../build/dev/src/corvane "$@"
