#!/bin/sh
# Counts, under callgrind, the instructions of one whole vstext text run on a
# small plain file (starting the process, loading the kit and the filter,
# reading the file, writing its text) and fails when the count is over its
# committed limit: what every small run costs, and what a library loaded by
# every run whether it needs it or not adds to it.
# usage: process_start.sh VSTEXT DATA_DIR LIMITS_FILE KIND
#   LIMITS_FILE lines: KIND TYPE INPUT LIMIT, LIMIT in millions of
#   instructions, INPUT a file of DATA_DIR
set -eu
vstext=$1 data=$2 limits=$3 kind=$4
. "$(dirname "$0")/callgrind_run.sh"
total=$(count "$data" --type "$type" "$input")
awk -v kind="$kind" -v total="$total" -v limit="$limit" 'BEGIN {
  printf "%s: %.2f million instructions (limit %s)\n", kind, total / 1e6, limit
  if (total / 1e6 > limit) { print "over the limit: a run costs more before it reads its file" > "/dev/stderr"; exit 1 }
}'
