#!/bin/sh
# vstext extract on a whole archive, against the loops users write today:
#   inputs: MAILS generated mails of about 5 KB (a third with a small base64
#   attachment) and FILES text files of 1 MB (windows-1252 prose), written
#   once under BUILD_DIR/bench-extract and kept between runs;
#   vstext extract --jobs 1, 4 and all cores over the folder;
#   a shell loop of "vstext text" over the same files, one process a file;
#   xargs -P (all cores) and GNU parallel of "vstext text";
#   the overhead per document: --jobs 1 over TINY files of one line.
#   the machine's own limit: as many independent "vstext extract --jobs 1"
#   processes as cores at once, each given an equal share of the bytes;
#   the Python module's iter_extract over the same folders (all cores), a
#   dict a record, when BUILD_DIR has the module.
# Prints documents per second, MB/s and each rate against --jobs 1 and
# against the shell loop; then the two goals: all cores at least
# 0.7 x cores x the one-job rate, and under 0.2 ms per document with --jobs 1;
# and iter_extract's time against the command's (goal: at most 1.1 x);
# and how fast the independent processes were, against the one-job rate: on
# a machine whose cores slow each other down (shared caches, memory, or a
# virtual machine's cores sharing physical ones) no run of threads can scale
# further than separate processes that share nothing but the machine.
# Best of RUNS runs (other work on the machine only makes a run slower).
# usage: bench/extract.sh [BUILD_DIR]; environment: MAILS (10000), FILES (200),
# TINY (10000), RUNS (3), VSTEXT (a vstext to time instead of BUILD_DIR's),
# PEERS (1; 0 leaves out the loop, xargs and parallel rows, for quick runs).
# (not part of the tests)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-"$root/build"}" && cd "${1:-"$root/build"}" && pwd)
mails=${MAILS:-10000}
files=${FILES:-200}
tiny=${TINY:-10000}
runs=${RUNS:-3}
peers=${PEERS:-1}
cores=$(nproc 2>/dev/null || echo 2)
if [ -n "${VSTEXT:-}" ]; then
  vstext=$VSTEXT
else
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$cores" --target vstext >/dev/null
  cmake --build "$build" -j "$cores" --target vs_text_python >/dev/null 2>&1 || true
  vstext="$build/tools/vstext/vstext"
fi
[ "$peers" = 0 ] || command -v parallel >/dev/null 2>&1 || "$root/scripts/bootstrap.sh" --extra

data="$build/bench-extract/$mails-$files-$tiny"
if [ ! -f "$data/done" ]; then
  echo "writing the inputs into $data ..."
  rm -rf "$data"
  /usr/bin/python3 - "$data" "$mails" "$files" "$tiny" <<'PY'
import base64, os, random, sys
data, mails, files, tiny = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(14)
words = ("archive mail report café crème naïve meeting budget review the of and to in "
         "quarterly résumé coffee €5 “quoted” text index old files message").split()
def prose(size):
    lines, total = [], 0
    while total < size:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(1, 16)))
        lines.append(line)
        total += len(line.encode("cp1252")) + 2
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")
os.makedirs(f"{data}/archive/mails")
os.makedirs(f"{data}/archive/texts")
os.makedirs(f"{data}/tiny")
for i in range(mails):
    head = (f"From: Sender {i} <s{i}@example.org>\r\nTo: r@example.org\r\nSubject: Report {i}\r\n"
            f"Date: Mon, 1 Jan 2024 10:{i % 60:02d}:00 +0000\r\nMIME-Version: 1.0\r\n").encode()
    body = prose(4000 if i % 3 == 0 else 4800)
    if i % 3 == 0:
        part = base64.encodebytes(bytes(rng.randrange(256) for _ in range(600)))
        mail = (head + b'Content-Type: multipart/mixed; boundary="b"\r\n\r\n--b\r\n'
                b"Content-Type: text/plain; charset=windows-1252\r\n\r\n" + body +
                b'--b\r\nContent-Type: application/octet-stream; name="d.bin"\r\n'
                b"Content-Transfer-Encoding: base64\r\n\r\n" + part.replace(b"\n", b"\r\n") + b"--b--\r\n")
    else:
        mail = head + b"Content-Type: text/plain; charset=windows-1252\r\n\r\n" + body
    open(f"{data}/archive/mails/m{i:05d}.eml", "wb").write(mail)
for i in range(files):
    open(f"{data}/archive/texts/t{i:03d}.txt", "wb").write(prose(1 << 20))
for i in range(tiny):
    open(f"{data}/tiny/x{i:05d}.txt", "wb").write(b"one line\n")
open(f"{data}/done", "w").write("")
PY
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
(cd "$data/archive" && find mails texts -type f | sort) > "$work/list"
documents=$(wc -l < "$work/list")
bytes=$(cd "$data/archive" && xargs stat -c %s < "$work/list" | awk '{s += $1} END {print s}')

# best SECONDS of RUNS runs of a command (run in the archive folder).  The
# output of the run before is removed first, outside the timing: truncating
# a file of 280 MB still in the page cache takes 0.1 s, and the file system
# flushes a truncated file on close, which would time the file system.
best() {
  b=""
  i=0
  while [ $i -lt "$runs" ]; do
    rm -f "$work/out" "$work/tiny" "$work"/share.*.out
    start=$(date +%s.%N)
    (cd "$data/archive" && sh -c "$1") >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
    i=$((i + 1))
  done
  echo "$b"
}

printf '%s documents (%s mails, %s files of 1 MB), %s bytes, %s cores; best of %s runs\n' \
  "$documents" "$mails" "$files" "$bytes" "$cores" "$runs"
printf '%-34s %9s %10s %9s %9s\n' "command" "seconds" "docs/s" "MB/s" "vs loop"
report() {
  printf '%-34s %9.3f %10.0f %9.1f %9.1f\n' "$1" "$2" "$(echo "$documents / $2" | bc -l)" \
    "$(echo "$bytes / 1048576 / $2" | bc -l)" "$(echo "$loop / $2" | bc -l)"
}
# The files dealt out into one manifest a core, the largest first, each to
# the share with the fewest bytes so far.
(cd "$data/archive" && xargs stat -c '%s %n' < "$work/list") | /usr/bin/python3 -c '
import sys
work, cores = sys.argv[1], int(sys.argv[2])
files = sorted((line.split(" ", 1) for line in sys.stdin.read().splitlines()), key=lambda f: -int(f[0]))
shares = [[0, []] for _ in range(cores)]
for size, name in files:
    share = min(shares, key=lambda s: s[0])
    share[0] += int(size)
    share[1].append(name)
for i, (_, names) in enumerate(shares):
    open(f"{work}/share.{i}", "w").write("".join(n + "\n" for n in sorted(names)))
' "$work" "$cores"
j1=$(best "\"$vstext\" extract --no-progress --jobs 1 mails texts -o \"$work/out\"")
j4=$(best "\"$vstext\" extract --no-progress --jobs 4 mails texts -o \"$work/out\"")
jall=$(best "\"$vstext\" extract --no-progress mails texts -o \"$work/out\"")
module=""
if ls "$build"/python/vs_text/_vs_text*.so >/dev/null 2>&1; then
  printf 'import vs_text\nfor record in vs_text.iter_extract(["mails", "texts"]):\n    pass\n' > "$work/iterate.py"
  module=$(best "PYTHONPATH=\"$build/python\" /usr/bin/python3 \"$work/iterate.py\"")
fi
apart=$(best "for m in \"$work\"/share.*[0-9]; do \"$vstext\" extract --no-progress --jobs 1 --manifest \"\$m\" -o \"\$m.out\" & done; wait")
if [ "$peers" = 0 ]; then
  loop=$j1  # the "vs loop" column is then against --jobs 1
else
  loop=$(best "while read -r f; do \"$vstext\" text \"\$f\"; done < \"$work/list\"")
  xargsp=$(best "xargs -P $cores -n 64 \"$vstext\" text < \"$work/list\"")
  xargs1=$(best "xargs -P $cores -n 1 \"$vstext\" text < \"$work/list\"")
  par=$(best "parallel -j $cores -X \"$vstext\" text < \"$work/list\"")
  report "shell loop of vstext text" "$loop"
  report "xargs -P $cores -n 1 vstext text" "$xargs1"
  report "xargs -P $cores -n 64 vstext text" "$xargsp"
  report "parallel -j $cores -X vstext text" "$par"
fi
report "vstext extract --jobs 1" "$j1"
report "vstext extract --jobs 4" "$j4"
report "vstext extract --jobs $cores (all)" "$jall"
report "$cores processes of --jobs 1, 1/$cores each" "$apart"
[ -z "$module" ] || report "vs_text.iter_extract (all cores)" "$module"

tinyTime=$(cd "$data" && best "\"$vstext\" extract --no-progress --jobs 1 ../tiny -o \"$work/tiny\"")
perDoc=$(echo "$tinyTime * 1000 / $tiny" | bc -l)
scale=$(echo "$j1 / $jall" | bc -l)
printf 'scaling, all cores: %.2f x the one-job rate (goal: at least %.1f = 0.7 x %s cores)\n' \
  "$scale" "$(echo "0.7 * $cores" | bc -l)" "$cores"
printf 'scaling, 4 jobs: %.2f x the one-job rate\n' "$(echo "$j1 / $j4" | bc -l)"
printf 'the machine itself: %s independent one-job processes, each 1/%s of the bytes, ran %.2f x the one-job rate;\n' \
  "$cores" "$cores" "$(echo "$j1 / $apart" | bc -l)"
printf '  all cores in one run reached %.0f %% of that\n' "$(echo "100 * $apart / $jall" | bc -l)"
[ -z "$module" ] || printf 'iter_extract: %.2f x the time of vstext extract on all cores (goal: at most 1.1)\n' \
  "$(echo "$module / $jall" | bc -l)"
printf 'per document with --jobs 1 (%s files of one line): %.3f ms (goal: under 0.2 ms)\n' "$tiny" "$perDoc"
