#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and running Corvane needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  clang clang-format cmake ninja-build pkg-config
  libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n libqt6sql6-sqlite libqt6svg6
  qcoro-qt6-dev nlohmann-json3-dev libxlsxwriter-dev libjemalloc-dev
  libgl-dev libxkbcommon-dev
  fonts-noto-cjk
  sqlite3 libsqlite3-dev python3 python3-openpyxl
  postgresql libpq-dev libqt6sql6-psql
  xvfb xauth imagemagick xdotool openssl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
