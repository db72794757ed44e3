#!/usr/bin/env bash
# Sets up the machine, builds Corvane and starts it in the folder run/ (which holds the
# database and the user guide's assets/ folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target corvane
# The built-in accounts' initial passwords live beside the executable, readable by the
# owner only; they are made once, at random, and never printed.
install_file=build/dev/src/corvane-install.json
if [ ! -f "$install_file" ]; then
  (
    umask 077
    admin=$(head -c 18 /dev/urandom | base64)
    cx=$(head -c 18 /dev/urandom | base64)
    printf '{"initialPasswords": {"admin": "%s", "cx": "%s"}}\n' "$admin" "$cx" >"$install_file"
  )
  echo "Initial passwords of the accounts admin and cx written to $(realpath "$install_file")"
fi
mkdir -p run
if [ -d assets ]; then rm -rf run/assets && cp -r assets run/assets; fi
cd run
exec ../build/dev/src/corvane "$@"
