#!/bin/sh
# Compares the output calls of two vstext builds, call by call, over files
# read as every file type (whole, and in reads of one break each): the check
# that a change to a hot loop left the filter's output unchanged.
# usage: bench/same_events.sh OLD_VSTEXT NEW_VSTEXT FILE...
# Prints one line per difference and a summary; exit status 1 on any.
set -eu
old=$1 new=$2
shift 2
types=$("$new" types | awk 'NR > 1 { print $1 }')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
compared=0 differing=0
for file in "$@"; do
  for type in $types; do
    for chunk in 0 1; do
      "$old" events --type "$type" --chunk "$chunk" "$file" > "$work/old" 2>&1 || true
      "$new" events --type "$type" --chunk "$chunk" "$file" > "$work/new" 2>&1 || true
      compared=$((compared + 1))
      if ! cmp -s "$work/old" "$work/new"; then
        differing=$((differing + 1))
        echo "DIFFERS: --type $type --chunk $chunk $file"
      fi
    done
  done
done
echo "$compared runs compared, $differing differ"
[ "$differing" -eq 0 ]
