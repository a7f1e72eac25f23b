#!/bin/sh
# Times vstext side by side with the usual tools on large generated inputs:
#   vstext text --type 4005  against  iconv -f CP1252 -t UTF-8   (a 100 MB windows-1252 text)
#   vstext attachments       against  munpack                    (a mail with a 30 MB base64 attachment)
# Each command runs three times; the best time counts.  Prints the times, the
# ratio vstext/peer (below 1: vstext is faster), the peak memory of vstext
# when /usr/bin/time is there, and whether the outputs agree.
# usage: bench/compare.sh [BUILD_DIR]     (not part of the tests)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
"$root/scripts/bootstrap.sh"
command -v munpack >/dev/null 2>&1 || "$root/scripts/bootstrap.sh" --extra
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target vstext >/dev/null
vstext="$build/tools/vstext/vstext"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

echo "generating inputs in $work ..."
# 100 MB of windows-1252 text: words with accents, the euro sign, curly quotes.
awk 'BEGIN {
  line = "Caf\351 cr\350me br\373l\351e, na\357ve fa\347ade \200 12,50 \223quoted\224 \226 \274 done.";
  n = int(100 * 1024 * 1024 / (length(line) + 1));
  for (i = 0; i < n; i++) print line;
}' > "$work/text-1252.txt"
# A mail with a 30 MB base64 attachment.
head -c $((30 * 1024 * 1024)) /dev/urandom > "$work/payload.bin"
{
  printf 'From: Bench <bench@example.org>\nSubject: big attachment\nMIME-Version: 1.0\n'
  printf 'Content-Type: multipart/mixed; boundary="b0undary"\n\n--b0undary\n'
  printf 'Content-Type: text/plain\n\nSee the attachment.\n--b0undary\n'
  printf 'Content-Type: application/octet-stream; name="payload.bin"\n'
  printf 'Content-Transfer-Encoding: base64\n\n'
  base64 -w 76 "$work/payload.bin"
  printf -- '--b0undary--\n'
} > "$work/mail.eml"

# best_of CMD...: the shortest wall time of three runs, in seconds.
best_of() {
  best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-999999}" | awk '{ t = $2 - $1; print (t < $3 ? t : $3) }')
  done
  echo "$best"
}

peak_kb() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
  else
    echo "?"
  fi
}

report() {  # name vstext_time peer_name peer_time
  awk -v name="$1" -v ours="$2" -v peer="$3" -v theirs="$4" 'BEGIN {
    printf "%-30s vstext %7.3f s   %-7s %7.3f s   ratio %.2f\n", name, ours, peer, theirs, ours / theirs }'
}

run_text() { "$vstext" text --type 4005 "$work/text-1252.txt" > "$work/vstext.txt"; }
run_iconv() { iconv -f CP1252 -t UTF-8 "$work/text-1252.txt" > "$work/iconv.txt"; }
run_extract() { "$vstext" attachments --force -o "$work/vstext-out" "$work/mail.eml"; }
run_munpack() { rm -rf "$work/munpack-out"; mkdir "$work/munpack-out"; munpack -q -C "$work/munpack-out" "$work/mail.eml"; }

t_vstext=$(best_of run_text)
t_iconv=$(best_of run_iconv)
t_extract=$(best_of run_extract)
t_munpack=$(best_of run_munpack)

echo
report "100 MB windows-1252 to UTF-8" "$t_vstext" iconv "$t_iconv"
report "30 MB base64 attachment" "$t_extract" munpack "$t_munpack"
echo
echo "peak memory of vstext text:        $(peak_kb "$vstext" text --type 4005 "$work/text-1252.txt") KB"
echo "peak memory of vstext attachments: $(peak_kb "$vstext" attachments --force -o "$work/vstext-out" "$work/mail.eml") KB"
cmp -s "$work/vstext.txt" "$work/iconv.txt" && echo "text: identical to iconv's" || echo "text: DIFFERS from iconv's"
cmp -s "$work/vstext-out/payload.bin" "$work/payload.bin" && echo "attachment: identical to the original" \
  || echo "attachment: DIFFERS from the original"
