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
if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind not found: scripts/bootstrap.sh installs it" >&2
  exit 1
fi
line=$(awk -v kind="$kind" '$1 == kind { print; found = 1 } END { exit !found }' "$limits") || {
  echo "no limit for '$kind' in $limits" >&2
  exit 1
}
set -- $line
type=$2 input=$3 limit=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# count DIR FILE...: the instructions of one vstext text call in DIR.
count() {
  dir=$1
  shift
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$work/out" \
     "$vstext" text --type "$type" "$@" > "$work/text" 2> "$work/log") || {
    cat "$work/log" >&2
    exit 1
  }
  awk '/^totals:/ { print $2 }' "$work/out"
}

: > "$work/empty"
fixed=$(count "$work" empty)
if [ -d "$data/$input" ]; then
  # shellcheck disable=SC2046
  total=$(count "$data/$input" $(cat "$data/$input/list"))
  bytes=$(cd "$data/$input" && cat $(cat list) | wc -c)
else
  total=$(count "$data" "$input")
  bytes=$(wc -c < "$data/$input")
fi
awk -v kind="$kind" -v total="$total" -v fixed="$fixed" -v bytes="$bytes" -v limit="$limit" 'BEGIN {
  per = (total - fixed) / bytes
  printf "%s: %.1f instructions per input byte (limit %s; %d in all, %d fixed, %d bytes)\n",
         kind, per, limit, total, fixed, bytes
  if (per > limit) { print "over the limit: the hot path got costlier" > "/dev/stderr"; exit 1 }
}'
