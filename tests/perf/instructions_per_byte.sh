#!/bin/sh
# Counts, under callgrind, the instructions vstext spends per input byte on
# one kind of input and fails when the count is over its committed limit.
# The count excludes the process's fixed cost (loading the filter and ICU,
# opening one stream): it is (instructions on INPUT - instructions on an
# empty file) / bytes of INPUT.  Instruction counts do not depend on the
# load of the machine, so the limits can sit a few per cent above the
# measured figures and still catch a change that makes the hot path costlier.
# usage: instructions_per_byte.sh VSTEXT DATA_DIR LIMITS_FILE KIND
#   LIMITS_FILE lines: KIND TYPE INPUT LIMIT (INPUT a file of DATA_DIR, or a
#   folder of it whose file "list" names the files of one call)
set -eu
vstext=$1 data=$2 limits=$3 kind=$4
. "$(dirname "$0")/callgrind_run.sh"

: > "$work/empty"
fixed=$(count "$work" --type "$type" empty)
if [ -d "$data/$input" ]; then
  # shellcheck disable=SC2046
  total=$(count "$data/$input" --type "$type" $(cat "$data/$input/list"))
  bytes=$(cd "$data/$input" && cat $(cat list) | wc -c)
else
  total=$(count "$data" --type "$type" "$input")
  bytes=$(wc -c < "$data/$input")
fi
awk -v kind="$kind" -v total="$total" -v fixed="$fixed" -v bytes="$bytes" -v limit="$limit" 'BEGIN {
  per = (total - fixed) / bytes
  printf "%s: %.1f instructions per input byte (limit %s; %d in all, %d fixed, %d bytes)\n",
         kind, per, limit, total, fixed, bytes
  if (per > limit) { print "over the limit: the hot path got costlier" > "/dev/stderr"; exit 1 }
}'
