#!/bin/sh
# Builds everything and shows vstext on the bundled example, a small mail
# with a quoted-printable body and an attachment: its text, what the stream
# says about it, and the attachment extracted.
# usage: scripts/demo.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
build=${1:-"$root/build"}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"
vstext="$build/tools/vstext/vstext"
mail="$root/examples/mail-with-attachment.eml"
out="$build/demo-attachments"
echo "== vstext text examples/mail-with-attachment.eml"
"$vstext" text "$mail"
echo
echo "== vstext info examples/mail-with-attachment.eml"
"$vstext" info "$mail"
echo
echo "== vstext attachments --force -o $out examples/mail-with-attachment.eml"
"$vstext" attachments --force -o "$out" "$mail"
echo
echo "== $out/agenda.txt"
cat "$out/agenda.txt"
