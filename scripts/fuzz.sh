#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": libFuzzer, AddressSanitizer, UBSan) and runs each
# for SECONDS (default 60) on its seed corpus in fuzz/corpus/<reader>/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Inputs that widen the coverage go to build/fuzz/corpus/<reader>/, never into the
# repository's seeds. A crash or a failed property stops that target, leaves the input as
# build/fuzz/findings/<reader>/crash-* and makes the script fail; the whole output of each
# run is in build/fuzz/logs/<reader>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
status=0
for target in "${targets[@]}"; do
  reader=${target#fuzz_}
  work=build/fuzz/corpus/$reader
  findings=build/fuzz/findings/$reader
  log=build/fuzz/logs/$reader.log
  mkdir -p "$work" "$findings" build/fuzz/logs
  echo "== $target: ${seconds}s"
  if ASAN_OPTIONS=detect_leaks=0 "build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=4096 \
      -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" "fuzz/corpus/$reader" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$log" || true
  else
    tail -n 40 "$log"
    echo "!! $target failed: the input is in $findings/"
    status=1
  fi
done
exit $status
