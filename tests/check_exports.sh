#!/bin/sh
# Compares the dynamic symbols a shared library defines with its export list.
# usage: check_exports.sh LIBRARY EXPORT_MAP
set -eu
lib=$1
map=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only "$lib" | awk 'NF >= 3 { print $3 }' | sed 's/@.*//' | sort -u > "$tmp/actual"
sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\);[[:space:]]*$/\1/p' "$map" | sort -u > "$tmp/expected"
if ! diff -u "$tmp/expected" "$tmp/actual"; then
  echo "exported symbols of $lib differ from $map (- missing, + extra)" >&2
  exit 1
fi
echo "exports match: $(wc -l < "$tmp/expected") names"
