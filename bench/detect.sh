#!/bin/sh
# --type auto side by side with ICU's detector alone and uchardet alone, on
# the same samples of genuine translated text (the detection table test:
# 40 languages in 48 encodings, samples of 200 B, 2 KB and 20 KB; with
# VSTEXT_DETECT_CORPUS=DIR the held-out corpus of bench/make_detect_corpus.py), and
# the cost of detection per file on a file's first 64 KiB (Google Benchmark).
# Prints the table of the share of samples each reads right, by size, family
# and encoding, then the benchmark's times.
# usage: bench/detect.sh [BUILD_DIR]   (default: build-bench)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVS_TEXT_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j 4 --target vstext_e2e_tests vstext_detect_bench vstext >/dev/null
"$build/tools/vstext/tests/vstext_e2e_tests" --gtest_filter='DetectionTable.ReadsGenuineTextRight' | grep -E '^\||^detection time'
# The held-out corpus, written into the build folder.
"$root/scripts/bootstrap.sh" --extra
python3 "$root/bench/make_detect_corpus.py" "$build/detect-held-out" 2>/dev/null
echo "held out:"
VSTEXT_DETECT_CORPUS="$build/detect-held-out" "$build/tools/vstext/tests/vstext_e2e_tests" \
  --gtest_filter='DetectionTable.ReadsGenuineTextRight' | grep -E '^\||^detection time'
"$build/bench/vstext_detect_bench" --benchmark_min_time=0.2
