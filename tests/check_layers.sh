#!/bin/sh
# Checks that no #include runs back up a stack of rooms.
#
# The filter (check_layers.sh FILTER_DIR): the rooms, bottom first:
# charinput, scan, frame, readers and substream (side by side: neither
# includes the other), stream, and the exported layer at the top (the files
# directly in filters/text).  A file may include its own room and any room
# below it; vs_text/vs_text_api.h, the public header, from anywhere.
#
# The host side (check_layers.sh --host ROOT), bottom first:
#   api      include/vs_text/vs_text_api.h: the filter's public interface
#   kit      the host kit: host/include/vs_text/hostkit*, host/src
#   reading  the reading route: host/include/vs_text/reading*, host/src/reading
#   tool     vstext: tools/vstext/src
#   module   the Python module: python
# A file may include the public headers of its own room and of the rooms
# below it, and the private headers beside it in its own folder, nothing
# else: the reading route is a host of the kit's public interface, the tool
# and the module of the route's, and no header of the tool is included from
# outside it.  The module sits beside the tool, not above it.
# usage: check_layers.sh FILTER_DIR | check_layers.sh --host ROOT
set -eu

if [ "$1" = "--host" ]; then
  root=$2
  # The room of a file of the host side, as "rank name" ("" for none).
  room_of() {
    case $1 in
      host/include/vs_text/reading.h | host/include/vs_text/reading/* | host/src/reading/*) echo "2 reading" ;;
      host/include/vs_text/hostkit.h | host/include/vs_text/hostkit/* | host/src/*) echo "1 kit" ;;
      tools/vstext/src/*) echo "3 tool" ;;
      python/*) echo "3 module" ;;
      *) echo "" ;;
    esac
  }
  # The room of an included public header, as "rank name"; "" when the
  # name is none of them (a private header, to be found beside the file).
  public_room() {
    case $1 in
      vs_text/vs_text_api.h) echo "0 api" ;;
      vs_text/hostkit.h | vs_text/hostkit/*) echo "1 kit" ;;
      vs_text/reading.h | vs_text/reading/*) echo "2 reading" ;;
      *) echo "" ;;
    esac
  }
  status=0
  arrows=0
  files=$(cd "$root" && find host/include host/src tools/vstext/src python -maxdepth 4 \
          \( -name '*.h' -o -name '*.cpp' \) -not -path '*/tests/*' | sort)
  for file in $files; do
    room=$(room_of "$file")
    if [ -z "$room" ]; then
      echo "$file: has no place among the rooms" >&2
      status=1
      continue
    fi
    rank=${room%% *}
    name=${room#* }
    folder=$(dirname "$file")
    for to in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$root/$file"); do
      arrows=$((arrows + 1))
      target=$(public_room "$to")
      if [ -n "$target" ]; then
        to_rank=${target%% *}
        to_name=${target#* }
        if [ "$to_name" != "$name" ] && [ "$to_rank" -ge "$rank" ]; then
          echo "$file: $name includes $to of $to_name, which is not below it" >&2
          status=1
        fi
      elif [ ! -f "$root/$folder/$to" ] || [ "$(dirname "$folder/$to")" != "$folder" ]; then
        echo "$file: includes \"$to\", which is no public header and no private one beside it" >&2
        status=1
      fi
    done
  done
  [ "$status" -eq 0 ] && echo "layers hold: $arrows includes of the host side, none upward or sideways"
  exit "$status"
fi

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
