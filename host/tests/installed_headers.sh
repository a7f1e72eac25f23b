#!/bin/sh
# The installed headers work: each compiles alone (included twice, so its
# guard is tested too) with the warnings on and made errors, none holds a
# merge-conflict marker, and each umbrella header (vs_text/hostkit.h,
# vs_text/reading.h) includes every header of its folder.
# usage: installed_headers.sh PREFIX CXX CC
set -eu
prefix=$1
cxx=$2
cc=$3
include="$prefix/include"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
headers=$(cd "$include" && find vs_text -name '*.h' | sort)
[ -n "$headers" ] || { echo "no headers installed under $include" >&2; exit 1; }
for h in $headers; do
    if grep -nE '^(<<<<<<<|=======|>>>>>>>)( |$)' "$include/$h" >&2; then
        echo "$h: merge-conflict markers" >&2
        fail=1
    fi
done
# One translation unit per header, compiled four at a time.
i=0
for h in $headers; do
    i=$((i + 1))
    printf '#include "%s"\n#include "%s"\nint main() { return 0; }\n' "$h" "$h" > "$work/h$i.cpp"
    echo "$work/h$i.cpp $h" >> "$work/list"
done
if ! xargs -P 4 -L 1 sh -c '"$0" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$1" "$2" 2> "$2.err" ||
        { echo "$3 does not compile alone:"; cat "$2.err"; exit 1; }' "$cxx" "$include" < "$work/list" >&2; then
    fail=1
fi
# The host interface is C: it compiles as C too.
printf '#include "vs_text/vs_text_api.h"\nint main(void) { return 0; }\n' > "$work/api.c"
"$cc" -std=c11 -fsyntax-only -Wall -Wextra -Werror -I"$include" "$work/api.c" || { echo "vs_text_api.h is not C" >&2; fail=1; }
for room in hostkit reading; do
    umbrella="$include/vs_text/$room.h"
    [ -f "$umbrella" ] || { echo "no umbrella header vs_text/$room.h" >&2; fail=1; continue; }
    for h in $(cd "$include" && find "vs_text/$room" -name '*.h' | sort); do
        grep -qF "#include \"$h\"" "$umbrella" || { echo "vs_text/$room.h does not include $h" >&2; fail=1; }
    done
done
[ "$fail" -eq 0 ] && echo "installed headers: $(echo "$headers" | wc -l) compile alone, umbrellas complete"
exit "$fail"
