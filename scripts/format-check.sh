#!/usr/bin/env bash
# Fails when a tracked C++ source or header differs from what .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files formatted"
