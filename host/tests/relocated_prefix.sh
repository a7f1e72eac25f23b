#!/bin/sh
# A C++ host built against an installed tree that was not put where it was
# configured to go finds the filter beside the installed host kit: the
# README's example, built with the installed pkg-config file, prints the
# text of a file with no VS_TEXT_LIBRARY set.
# usage: relocated_prefix.sh PKGCONFIG_DIR EXAMPLE_SOURCE TEXT_FILE CXX [SANITIZE_FLAGS]
#   SANITIZE_FLAGS: those the installed libraries were built with, if any
set -eu
pkgconfig=$1
source=$2
text=$3
cxx=$4
sanitize=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=$(PKG_CONFIG_PATH="$pkgconfig" pkg-config --cflags --libs vs_text_hostkit)
# shellcheck disable=SC2086 # the flags are words
"$cxx" -std=c++20 $sanitize "$source" $flags -o "$work/host"
cp "$text" "$work/input.txt"
cd "$work"
env -u VS_TEXT_LIBRARY ./host input.txt > out.txt
cmp out.txt input.txt || { echo "the relocated host printed:" >&2; cat out.txt >&2; exit 1; }
echo "relocated prefix: the host found $(PKG_CONFIG_PATH="$pkgconfig" pkg-config --variable=filter vs_text_hostkit)"
