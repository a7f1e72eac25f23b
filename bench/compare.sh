#!/bin/sh
# vstext side by side with the usual tools, in one run, on generated inputs
# (bench/make_inputs.sh; kept under BUILD_DIR/bench-data between runs):
# on one core (--jobs 1):
#   vstext text --type 4005  against  iconv -f CP1252     (windows-1252 prose)
#   vstext text --type 4025  against  iconv -f UTF-8      (the same prose, UTF-8)
#   vstext text --type 4003  against  iconv -f UTF-16     (the same prose, UTF-16LE)
#   vstext text --type 4009  against  iconv -f SHIFT_JIS  (Japanese prose)
#   vstext text --type 1132 on 10,000 mails of 4 KB in one call, and with
#   --type auto, against iconv -f CP1252 over the same files in one call
#   vstext text on 10,000 MIME mails of 4.6 KB (a quoted-printable text part
#   and a base64 attachment each) against iconv over the same files: iconv
#   only copies their bytes, so the outputs are not compared
#   vstext attachments       against  munpack             (a 30 MB base64 attachment)
# Every pair runs RUNS times, alternating, and the best time counts (other
# work on the machine only ever makes a run slower; on a virtual machine
# whose cores share physical ones, runs of one command also fall into a slow
# and a fast mode, 0.4 against 0.65 s, so five runs were too few to be sure
# of drawing a fast one for both tools).  Prints both times, the
# ratio vstext/peer (below 1: vstext is faster) and whether the outputs are
# identical (cmp).
# usage: bench/compare.sh [BUILD_DIR]
# environment: MEGABYTES (100), MAILS (10000), RUNS (9); VSTEXT, a vstext
# to time instead of building BUILD_DIR's (another build, for a before/after).
# (not part of the tests; the instruction-count gate in tests/perf is)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-"$root/build"}" && cd "${1:-"$root/build"}" && pwd)
megabytes=${MEGABYTES:-100}
mails=${MAILS:-10000}
runs=${RUNS:-9}
"$root/scripts/bootstrap.sh"
command -v munpack >/dev/null 2>&1 || "$root/scripts/bootstrap.sh" --extra
if [ -n "${VSTEXT:-}" ]; then
  vstext=$(cd "$(dirname "$VSTEXT")" && pwd)/$(basename "$VSTEXT")
else
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target vstext >/dev/null
  vstext="$build/tools/vstext/vstext"
fi

data="$build/bench-data/$megabytes-$mails"
echo "inputs in $data (generated on the first run) ..."
"$root/bench/make_inputs.sh" "$data" "$megabytes" "$mails"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# now: the time in seconds.
now() { date +%s.%N; }

# pair NAME PEER 'OURS' 'THEIRS' EXPECTED: runs both shell commands RUNS
# times, alternating, each writing its output to $work/ours or $work/theirs;
# prints the best times, their ratio, and whether both outputs equal EXPECTED
# ("-": not compared).
pair() {
  best_ours=999999 best_theirs=999999
  i=0
  while [ "$i" -lt "$runs" ]; do
    # The last run's output is removed before the clock starts: a 1 GB file
    # truncated by the redirection would charge freeing its pages to the run.
    rm -f "$work/ours"; t0=$(now); sh -c "$3" > "$work/ours"; t1=$(now)
    rm -f "$work/theirs"; t2=$(now); sh -c "$4" > "$work/theirs"; t3=$(now)
    best_ours=$(echo "$t0 $t1 $best_ours" | awk '{ t = $2 - $1; print (t < $3 ? t : $3) }')
    best_theirs=$(echo "$t2 $t3 $best_theirs" | awk '{ t = $2 - $1; print (t < $3 ? t : $3) }')
    i=$((i + 1))
  done
  same=identical
  if [ "$5" = - ]; then
    same="not compared"
  else
    cmp -s "$work/ours" "$5" || same="DIFFERS (vstext)"
    cmp -s "$work/theirs" "$5" || same="$same, DIFFERS ($2)"
  fi
  awk -v name="$1" -v ours="$best_ours" -v peer="$2" -v theirs="$best_theirs" -v same="$same" 'BEGIN {
    printf "| %-34s | %8.3f s | %-8s %8.3f s | %5.2f | %s |\n", name, ours, peer, theirs, ours / theirs, same }'
}

export VSTEXT="$vstext" DATA="$data"
echo
echo "| input (best of $runs)                  | vstext     | peer                | ratio | outputs   |"
echo "|------------------------------------|------------|---------------------|-------|-----------|"
pair "$megabytes MB windows-1252 to UTF-8" iconv '"$VSTEXT" text --jobs 1 --type 4005 "$DATA/text-1252.txt"' \
  'iconv -f CP1252 -t UTF-8 "$DATA/text-1252.txt"' "$data/text-1252.txt.iconv"
pair "$megabytes MB UTF-8 to UTF-8" iconv '"$VSTEXT" text --jobs 1 --type 4025 "$DATA/text-utf8.txt"' \
  'iconv -f UTF-8 -t UTF-8 "$DATA/text-utf8.txt"' "$data/text-utf8.txt.iconv"
pair "$megabytes MB UTF-16LE to UTF-8" iconv '"$VSTEXT" text --jobs 1 --type 4003 "$DATA/text-utf16.txt"' \
  'iconv -f UTF-16 -t UTF-8 "$DATA/text-utf16.txt"' "$data/text-utf16.txt.iconv"
pair "$megabytes MB Shift-JIS to UTF-8" iconv '"$VSTEXT" text --jobs 1 --type 4009 "$DATA/text-sjis.txt"' \
  'iconv -f SHIFT_JIS -t UTF-8 "$DATA/text-sjis.txt"' "$data/text-sjis.txt.iconv"
pair "$mails mails of 4 KB, --type 1132" iconv 'cd "$DATA/mails" && xargs "$VSTEXT" text --type 1132 < list' \
  'cd "$DATA/mails" && xargs iconv -f CP1252 -t UTF-8 < list' "$data/mails.iconv"
pair "$mails mails of 4 KB, --type auto" iconv 'cd "$DATA/mails" && xargs "$VSTEXT" text < list' \
  'cd "$DATA/mails" && xargs iconv -f CP1252 -t UTF-8 < list' "$data/mails.iconv"
pair "$mails MIME mails of 4.6 KB" iconv 'cd "$DATA/mime-mails" && xargs "$VSTEXT" text --jobs 1 < list' \
  'cd "$DATA/mime-mails" && xargs iconv -f CP1252 -t UTF-8 < list' -

# A mail with a 30 MB base64 attachment.
if [ ! -s "$data/mail-attachment.eml" ]; then
  head -c $((30 * 1024 * 1024)) /dev/urandom > "$data/payload.bin"
  {
    printf 'From: Bench <bench@example.org>\nSubject: big attachment\nMIME-Version: 1.0\n'
    printf 'Content-Type: multipart/mixed; boundary="b0undary"\n\n--b0undary\n'
    printf 'Content-Type: text/plain\n\nSee the attachment.\n--b0undary\n'
    printf 'Content-Type: application/octet-stream; name="payload.bin"\n'
    printf 'Content-Transfer-Encoding: base64\n\n'
    base64 -w 76 "$data/payload.bin"
    printf -- '--b0undary--\n'
  } > "$data/mail-attachment.eml"
fi
export WORK="$work"
pair "30 MB base64 attachment" munpack \
  '"$VSTEXT" attachments --force -o "$WORK/vstext-out" "$DATA/mail-attachment.eml" >/dev/null && cat "$WORK/vstext-out/payload.bin"' \
  'rm -rf "$WORK/munpack-out" && mkdir "$WORK/munpack-out" && munpack -q -C "$WORK/munpack-out" "$DATA/mail-attachment.eml" >/dev/null && cat "$WORK/munpack-out/payload.bin"' \
  "$data/payload.bin"

if [ -x /usr/bin/time ]; then
  echo
  echo "peak memory of vstext text on $megabytes MB: $(/usr/bin/time -f %M "$vstext" text --jobs 1 --type 4005 "$data/text-1252.txt" 2>&1 >/dev/null | tail -1) KB"
fi

# One file of 1 GB on every core: vstext text reads a large plain file in
# pieces (--jobs, default all cores), iconv reads it on one.  Goal: 0.2 x.
big="$data/text-1252-1g.txt"
if [ ! -s "$big.iconv" ]; then
  : > "$big"
  while [ "$(stat -c %s "$big")" -lt 1000000000 ]; do cat "$data/text-1252.txt" >> "$big"; done
  iconv -f CP1252 -t UTF-8 "$big" > "$big.iconv"
fi
echo
echo "| one large file, $(nproc) cores              | vstext     | peer                | ratio | outputs   |"
echo "|------------------------------------|------------|---------------------|-------|-----------|"
pair "$(($(stat -c %s "$big") / 1000000)) MB windows-1252, all cores" iconv \
  '"$VSTEXT" text --type 4005 "$DATA/text-1252-1g.txt"' \
  'iconv -f CP1252 -t UTF-8 "$DATA/text-1252-1g.txt"' "$big.iconv"
pair "the same, --jobs 1" iconv '"$VSTEXT" text --type 4005 --jobs 1 "$DATA/text-1252-1g.txt"' \
  'iconv -f CP1252 -t UTF-8 "$DATA/text-1252-1g.txt"' "$big.iconv"
if [ -x /usr/bin/time ]; then
  echo "peak memory of vstext text on it, all cores: $(/usr/bin/time -f %M "$vstext" text --type 4005 "$big" 2>&1 >/dev/null | tail -1) KB"
fi
