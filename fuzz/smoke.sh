#!/bin/sh
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer) and runs each over its committed corpus for a fixed number of
# runs, failing on the first crash, broken oracle, leak or timeout.  The runs
# are sized to take about a minute or two each on two cores (the routines
# target runs about six times as many inputs a second as the stream targets,
# its corpus grown to some 600 entries whose features libFuzzer keeps up; the
# mail view target reads through the loaded filter and checks encoded words
# against GMime; the document target detects and scores each input, some 240
# a second).
#
#   fuzz/smoke.sh [BUILD_DIR] [RUNS]     RUNS: the same number for every target
#
# New inputs the runs find go to a temporary folder, so the corpus in the tree
# is never changed; fuzz/README.md tells how to run longer and merge.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-fuzz"}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVS_TEXT_FUZZ=ON -DVS_TEXT_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_targets -j "$jobs"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for entry in main_stream:12000 substream:8000 routines:100000 mail_view:3000 mail:6000 document:20000; do
  target=${entry%%:*}
  runs=${2:-${entry#*:}}
  found=$(mktemp -d)
  start=$(date +%s)
  "$build/fuzz/fuzz_$target" -runs="$runs" -max_len=16384 -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 "$found" "$root/fuzz/corpus/$target" 2>"$found.log" || {
      tail -n 60 "$found.log"; rm -rf "$found" "$found.log"; exit 1; }
  echo "fuzz_$target: $runs runs in $(( $(date +%s) - start )) s, $(grep -o 'cov: [0-9]*' "$found.log" | tail -n 1)"
  rm -rf "$found" "$found.log"
done
