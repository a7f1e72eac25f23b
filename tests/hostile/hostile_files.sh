#!/bin/sh
# vstext on hostile files: a line of BIG_LINE bytes with no line end, a file
# of zero bytes, random binary, a FIFO, a folder, and a mail whose attachment
# names try to escape the output folder (../, absolute paths, control
# characters, "..") while a symbolic link and a FIFO are planted in the folder
# under attachments' names.  The command must keep working, stream the big
# line in bounded memory, write nothing outside the folder it was given,
# follow no planted link, and report each problem in one line.
#
#   tests/hostile/hostile_files.sh VSTEXT [BIG_LINE_BYTES [WORK_FOLDER]]
#
# Everything happens in a fresh folder inside WORK_FOLDER (default: $TMPDIR or
# /tmp), which must have room for the big line: vstext spools what it reads
# from a pipe into a temporary file there.
set -u
vstext=$1
big=${2:-1073741824}
export LC_ALL=C

sandbox=$(mktemp -d "${3:-${TMPDIR:-/tmp}}/hostile.XXXXXX")
trap '[ -n "${KEEP_SANDBOX:-}" ] || rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/work" "$sandbox/outside" "$sandbox/tmp" "$sandbox/logs"
logs="$sandbox/logs"
export TMPDIR="$sandbox/tmp"
cd "$sandbox/work" || exit 1

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# run NAME EXPECTED_EXIT command...: runs it with stdout and stderr kept in
# logs/NAME.out and logs/NAME.err.
run() {
    name=$1 want=$2
    shift 2
    "$@" >"$logs/$name.out" 2>"$logs/$name.err"
    got=$?
    [ "$got" -eq "$want" ] || fail "$name: exit $got, expected $want; stderr: $(cat "$logs/$name.err")"
}
# Every line of NAME.err is one message of vstext, and there are COUNT of them.
expect_messages() {
    name=$1 count=$2
    lines=$(wc -l <"$logs/$name.err")
    [ "$lines" -eq "$count" ] || fail "$name: $lines lines on stderr, expected $count: $(cat "$logs/$name.err")"
    if grep -v '^vstext: ' "$logs/$name.err" >/dev/null; then
        fail "$name: a message that is not one vstext line: $(grep -v '^vstext: ' "$logs/$name.err")"
    fi
}
# Everything in the sandbox but the named folder and the logs, with types and
# sizes.
snapshot() {
    (cd "$sandbox" && find . -path "./$1" -prune -o -path ./tmp -prune -o -path ./logs -prune -o -print | sort |
        while read -r p; do
            printf '%s %s\n' "$(stat -c '%F %s' "$p")" "$p"
        done)
}

# ---- a line of $big bytes without a line end, read from a pipe
# Half the line, within 64 MiB to 200 MiB: far above what streaming needs,
# far below what holding the line would.
limit_kb=$((big / 2048))
[ "$limit_kb" -gt 204800 ] && limit_kb=204800
[ "$limit_kb" -lt 65536 ] && limit_kb=65536
if [ -x /usr/bin/time ]; then
    head -c "$big" /dev/zero | tr '\0' a |
        /usr/bin/time -f '%M' -o "$logs/rss" "$vstext" text - 2>"$logs/big.err" | wc -c >"$logs/big.count"
    rss=$(tail -n 1 "$logs/rss")
    [ "$rss" -le "$limit_kb" ] || fail "big line: $rss KB of memory for a $big byte line (more than $limit_kb KB)"
else
    head -c "$big" /dev/zero | tr '\0' a | "$vstext" text - 2>"$logs/big.err" | wc -c >"$logs/big.count"
fi
[ "$(cat "$logs/big.count")" -eq "$big" ] || fail "big line: $(cat "$logs/big.count") bytes of text, expected $big"
expect_messages big 0
[ -z "$(ls -A "$sandbox/tmp")" ] || fail "big line: a temporary file was left behind"

# ---- a file of zero bytes, under every command
: >empty.txt
run empty-text 0 "$vstext" text empty.txt
[ -s "$logs/empty-text.out" ] && fail "empty file: text written: $(cat "$logs/empty-text.out")"
run empty-info 0 "$vstext" info empty.txt
run empty-events 0 "$vstext" events --type 4025 empty.txt
run empty-attachments 0 "$vstext" attachments -o empty-out empty.txt
expect_messages empty-attachments 0
[ -e empty-out ] && fail "empty file: an output folder was made for no attachment"

# ---- random binary (reproducible), read as every family of the filter
awk 'BEGIN { srand(7); for (i = 0; i < 262144; i++) printf("%c", int(rand() * 256)) }' >random.bin
for type in 4005 4000 4009 4014 4003 4025 4026 1132; do
    run "random-$type" 0 "$vstext" text --type "$type" random.bin
    expect_messages "random-$type" 0
done
# Read by no type given, it is binary data: one message, no text.
run random-auto 1 "$vstext" text random.bin
expect_messages random-auto 1
[ -s "$logs/random-auto.out" ] && fail "random binary: text written without --type"
run random-attachments 0 "$vstext" attachments --type 1132 -o random-out random.bin
run random-chunked 0 "$vstext" text --type 4005 --chunk 3 random.bin

# ---- a FIFO with a writer, and one whose writer writes nothing
mkfifo fifo
(printf 'through a fifo\r\nline two' >fifo) &
run fifo 0 "$vstext" text --type 4005 fifo
wait
[ "$(cat "$logs/fifo.out")" = "$(printf 'through a fifo\nline two')" ] ||
    fail "fifo: text was '$(cat "$logs/fifo.out")'"
(: >fifo) &
run fifo-empty 0 "$vstext" text --type 4005 fifo
wait

# ---- a folder where a file is expected
mkdir folder
run folder 1 "$vstext" text folder
expect_messages folder 1
grep -q "'folder'" "$logs/folder.err" || fail "folder: the message does not name it"
run folder-attachments 1 "$vstext" attachments -o out folder
expect_messages folder-attachments 1

# ---- attachment names that try to leave the output folder
payload='hello hostile world'
uu_block() {
    printf 'begin 644 %s\n4:&5L;&\\@:&]S=&EL92!W;W)L9 H \n`\nend\n\n' "$1"
}
{
    printf 'Subject: hostile names\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary="BB"\n\n'
    printf -- '--BB\nContent-Type: text/plain\n\n'
    uu_block '../escape-up.txt'
    uu_block '../../escape-up-two.txt'
    uu_block "$sandbox/outside/absolute.txt"
    uu_block "$(printf 'tab\there.txt')"
    uu_block "$(printf 'ctl\001name.txt')"
    uu_block 'planted.txt'
    uu_block 'fifo.txt'
    uu_block '..'
    # A quoted-string: the backslashes are escaped, as in a real Windows path.
    printf -- '--BB\nContent-Type: application/octet-stream; name="..\\\\..\\\\win.txt"\n'
    printf 'Content-Transfer-Encoding: base64\n\naGVsbG8gaG9zdGlsZSB3b3JsZAo=\n--BB--\n'
} >hostile.eml
mkdir out
printf 'original\n' >"$sandbox/outside/target.txt"
ln -s "$sandbox/outside/target.txt" out/planted.txt
mkfifo out/fifo.txt
before=$(snapshot work/out)

run hostile 1 "$vstext" attachments --type 1132 -o out hostile.eml
# Six names changed (../ twice, absolute, tab, "..", the MIME path) and two
# entries that exist already: one line each.
expect_messages hostile 8
[ "$(grep -c 'already exists' "$logs/hostile.err")" -eq 2 ] || fail "hostile: planted entries not reported"
[ "$(snapshot work/out)" = "$before" ] || fail "hostile: something was written outside the output folder"
[ "$(cat "$sandbox/outside/target.txt")" = original ] || fail "hostile: the planted link was followed"
[ -L out/planted.txt ] || fail "hostile: the planted link was replaced without --force"
[ -p out/fifo.txt ] || fail "hostile: the planted FIFO was replaced without --force"
for name in escape-up.txt escape-up-two.txt absolute.txt attachment-4 ctlname.txt attachment-8 win.txt; do
    [ -f "out/$name" ] && [ ! -L "out/$name" ] || { fail "hostile: out/$name was not written"; continue; }
    [ "$(cat "out/$name")" = "$payload" ] || fail "hostile: out/$name holds '$(cat "out/$name")'"
done
[ "$(ls out | wc -l)" -eq 9 ] || fail "hostile: out holds $(ls out | tr '\n' ' ')"

# With --force the planted entries are replaced, never written through.
rm -f out/escape-up.txt out/escape-up-two.txt out/absolute.txt out/attachment-4 out/ctlname.txt \
    out/attachment-8 out/win.txt
run hostile-force 0 "$vstext" attachments --force --type 1132 -o out hostile.eml
expect_messages hostile-force 6
[ "$(snapshot work/out)" = "$before" ] || fail "hostile --force: something was written outside the output folder"
[ "$(cat "$sandbox/outside/target.txt")" = original ] || fail "hostile --force: the planted link was followed"
for name in planted.txt fifo.txt; do
    [ -f "out/$name" ] && [ ! -L "out/$name" ] && [ "$(cat "out/$name")" = "$payload" ] ||
        fail "hostile --force: out/$name was not replaced by the attachment"
done

# A planted link to a folder outside, given as the name's folder part.
mkdir out2
ln -s "$sandbox/outside" out2/sub
uu_block 'sub/inside-link.txt' >link.eml
before=$(snapshot work/out2)
run link-folder 0 "$vstext" attachments --type 4005 -o out2 link.eml
[ "$(snapshot work/out2)" = "$before" ] || fail "link folder: the link's folder was written into"
[ -f out2/inside-link.txt ] || fail "link folder: out2/inside-link.txt was not written"

if [ "$failures" -ne 0 ]; then
    echo "$failures hostile file checks failed"
    exit 1
fi
echo "all hostile file checks passed"
