#!/bin/sh
# Checks that no #include inside the filter runs back up its stack of rooms.
# The rooms, bottom first: charinput, scan, frame, readers and substream
# (side by side: neither includes the other), stream, and the exported layer
# at the top (the files directly in filters/text).  A file may include its
# own room and any room below it.
# usage: check_layers.sh FILTER_DIR
set -eu
dir=$1
rank() {
  case $1 in
    charinput) echo 0 ;;
    scan) echo 1 ;;
    frame) echo 2 ;;
    readers | substream) echo 3 ;;
    stream) echo 4 ;;
    .) echo 5 ;;
    *) echo "" ;;
  esac
}
status=0
arrows=0
for file in $(cd "$dir" && find . -name '*.h' -o -name '*.cpp' | sort); do
  case $file in
    ./*/*) from=$(echo "$file" | cut -d/ -f2) ;;
    *) from=. ;;
  esac
  from_rank=$(rank "$from")
  if [ -z "$from_rank" ]; then
    echo "$file: room '$from' has no place in the stack" >&2
    status=1
    continue
  fi
  for to in $(sed -n 's/^#include "\([a-z_]*\)\/.*"/\1/p' "$dir/$file"); do
    [ "$to" = vs_text ] && continue  # the public header
    to_rank=$(rank "$to")
    if [ -z "$to_rank" ]; then
      echo "$file: includes from room '$to', which has no place in the stack" >&2
      status=1
    elif [ "$to" != "$from" ] && [ "$to_rank" -ge "$from_rank" ]; then
      echo "$file: $from includes $to, which is not below it" >&2
      status=1
    fi
    arrows=$((arrows + 1))
  done
done
[ "$status" -eq 0 ] && echo "layers hold: $arrows includes, none upward or sideways"
exit "$status"
