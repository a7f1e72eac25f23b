#!/bin/bash
# vstext where its resources or its output give out: each case is a row of
# one table, its inputs made here in a fresh folder of WORK_FOLDER, and gives
# the exit code, the last line on standard error (times written as T), and
# the bytes or records it wrote.  Nothing may end in a core dump, a hang or a
# silent cut.  The large rows skip, saying so, when the folder has too little
# room.
#
#   tests/hostile/failures_said.sh VSTEXT WORK_FOLDER
set -u
vstext=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
export LC_ALL=C

sandbox=$(mktemp -d "$(cd "$2" && pwd)/failures.XXXXXX")
trap '[ -n "${KEEP_SANDBOX:-}" ] || rm -rf "$sandbox"' EXIT
cd "$sandbox" || exit 1
mkdir tmp logs
export TMPDIR="$sandbox/tmp"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# row NAME EXIT 'LAST STDERR LINE' command...: runs the command (a shell
# line) under a 20 s guard; its output goes to logs/NAME.out.  The seconds
# of an extract summary are written as T.
row() {
    name=$1 want=$2 line=$3
    shift 3
    timeout -s KILL 20 bash -c "$*" >"logs/$name.out" 2>"logs/$name.err"
    got=$?
    last=$(tail -n 1 "logs/$name.err" | sed -E 's/, [0-9]+\.[0-9]+ s/, T s/')
    [ "$got" -eq "$want" ] || fail "$name: exit $got, expected $want; stderr: $(cat "logs/$name.err")"
    [ "$last" = "$line" ] || fail "$name: stderr ends with [$last], expected [$line]"
}

# expect NAME 'WHAT' GOT WANTED
expect() {
    [ "$3" = "$4" ] || fail "$1: $2 is [$3], expected [$4]"
}

# whole_or_said NAME EXIT FILE BYTES 'MESSAGE': a command run under a memory
# limit (its stderr in logs/NAME.err) wrote all BYTES into FILE and said
# nothing, or said MESSAGE alone and exited with 1.
whole_or_said() {
    case "$2:$(cat "logs/$1.err")" in
    "0:") expect "$1" "bytes written" "$(wc -c <"$3")" "$4" ;;
    "1:$5") ;;
    *) fail "$1: exit $2: $(cat "logs/$1.err")" ;;
    esac
}

# The JSON value of KEY in the first record of FILE.
field() {
    python3 -c 'import json,sys; print(json.dumps(json.loads(open(sys.argv[1]).readline())[sys.argv[2]]))' "$1" "$2" 2>&1 |
        tail -n 1
}

mail_with() { # NAME_PARAMETER BODY_FILE: a mail with one base64 attachment
    printf 'Subject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n'
    printf 'Content-Type: text/plain\n\nhello\n--b\nContent-Type: application/octet-stream\n'
    printf 'Content-Disposition: attachment; %s\nContent-Transfer-Encoding: base64\n\n' "$1"
    base64 "$2"
    printf -- '--b--\n'
}

printf 'one line\n' >a.txt
head -c 100000 /dev/urandom >blob.bin
mail_with 'filename=blob.bin' blob.bin >blob.eml
printf 'hello' >hello.bin
mail_with "filename*=UTF-8''ESC%00APE4" hello.bin >nul-rfc2231.eml
mail_with 'filename="=?UTF-8?Q?A=00B?="' hello.bin >nul-word.eml
mkfifo fifo.jsonl

# A sanitizer's runtime reserves terabytes of address space at its start, so
# a limit on the address space stops the process before vstext runs: the
# rows under such a limit are for builds without one.
if ldd "$vstext" | grep -Eq 'lib(a|t)san'; then
    address_limits=false
    echo "skipped: the rows under an address-space limit (a sanitizer build)"
else
    address_limits=true
fi

# ---- threads that cannot be made (stacks of 8 MiB in 1 GiB): refused for extract,
# fewer pieces at once for text
if $address_limits; then
    row extract-jobs 1 "vstext: cannot start 1000 worker threads: Resource temporarily unavailable" \
        prlimit --as=1073741824 --stack=8388608 "$vstext" extract --jobs 1000 a.txt
    head -c 20000000 /dev/zero | tr '\0' 'z' >long.txt
    # The threads made may leave too little room for the text they read: then that is said.
    prlimit --as=1073741824 --stack=8388608 "$vstext" text --jobs 1000 --piece-size 65536 long.txt \
        >logs/text-jobs.out 2>logs/text-jobs.err
    whole_or_said text-jobs $? logs/text-jobs.out 20000000 "vstext: cannot read 'long.txt': out of memory"
fi

# ---- a stream is copied no further than --max-size and --timeout let it
row max-size-device 0 "vstext: 1 document, 0 attachments, 0 failed, 0 bytes, T s, 1 cut short by a limit" \
    /usr/bin/time -f %M -o logs/zero.rss "$vstext" extract --type 4005 --max-size 1M /dev/zero
expect max-size-device range "$(field logs/max-size-device.out range)" "[0, 1048576]"
expect max-size-device limit "$(field logs/max-size-device.out limit)" '"max-size"'
[ "$(tail -n 1 logs/zero.rss)" -lt 102400 ] || fail "max-size-device: $(tail -n 1 logs/zero.rss) KB of memory"
[ -z "$(ls -A tmp)" ] || fail "max-size-device: a temporary file was left behind"
row max-size-stdin 0 "vstext: 1 document, 0 attachments, 0 failed, 1024 bytes (1.0 kB), T s, 1 cut short by a limit" \
    "yes | $vstext extract --max-size 1K -"
expect max-size-stdin range "$(field logs/max-size-stdin.out range)" "[0, 1024]"
# A mailbox on a pipe is copied whole: the limit cuts each of its messages.
printf 'From a@b Mon Jan  1 00:00:00 2024\nSubject: one\n\n%s\n\nFrom a@b Mon Jan  1 00:00:00 2024\nSubject: two\n\n%s\n' \
    "$(head -c 3000 /dev/zero | tr '\0' x)" "$(head -c 3000 /dev/zero | tr '\0' y)" >box.mbox
row max-size-mailbox 0 "vstext: 2 documents, 0 attachments, 0 failed, 6098 bytes (6.1 kB), T s, 2 cut short by a limit" \
    "cat box.mbox | $vstext extract --max-size 1K -"
expect max-size-mailbox subjects "$(python3 -c 'import json,sys; print(" ".join(json.loads(l)["subject"] for l in open(sys.argv[1])))' logs/max-size-mailbox.out)" "one two"
start=$(date +%s)
row timeout-stdin 0 "vstext: 1 document, 0 attachments, 0 failed, 4 bytes, T s, 1 cut short by a limit" \
    "$vstext extract --timeout 1 --max-size 1K - < <(printf 'a\nb\n'; exec sleep 30)"
expect timeout-stdin limit "$(field logs/timeout-stdin.out limit)" '"timeout"'
[ $(($(date +%s) - start)) -le 5 ] || fail "timeout-stdin: took $(($(date +%s) - start)) s"
row timeout-fifo 0 "vstext: 1 document, 0 attachments, 0 failed, 0 bytes, T s, 1 cut short by a limit" \
    "$vstext" extract --timeout 1 fifo.jsonl
expect timeout-fifo limit "$(field logs/timeout-fifo.out limit)" '"timeout"'

# ---- --resume reads its output back: only an ordinary file has one
for target in /dev/full /dev/zero fifo.jsonl; do
    row "resume-$(basename $target)" 2 \
        "vstext: --resume needs -o FILE to be an ordinary file: '$target' is not" \
        "$vstext" extract --resume -o "$target" a.txt
done
row resume-pipe 2 "vstext: --resume needs -o FILE to be an ordinary file: '/dev/stdout' is not" \
    "set -o pipefail; $vstext extract --resume -o /dev/stdout a.txt | cat"

# ---- a listing or a record that could not be written
row attachments-full 1 "vstext: cannot write standard output: No space left on device" \
    "$vstext attachments -o saved blob.eml >/dev/full"
expect attachments-full "file written" "$(cmp -s saved/blob.bin blob.bin && echo same)" same
# Files over 64 KiB fail to be written; the signal that would end the process is ignored.
row attachment-unsaved 1 "vstext: 1 document, 0 attachments, 0 failed, 135334 bytes (135.3 kB), T s, 1 attachment not saved" \
    "trap '' XFSZ; prlimit --fsize=65536 $vstext extract -o unsaved.jsonl --attachments parts blob.eml"
tag=$(python3 -c 'import hashlib; print(hashlib.sha256(b"blob.eml!1").hexdigest()[:16])')
expect attachment-unsaved error "$(python3 -c 'import json; print(json.loads(open("unsaved.jsonl").readline())["attachments"][0]["error"])')" \
    "cannot write 'parts/.partial-$tag': File too large"
row attachment-redone 0 "vstext: 1 document, 0 attachments, 0 failed, 135334 bytes (135.3 kB), T s" \
    "$vstext" extract --resume -o unsaved.jsonl --attachments parts blob.eml
expect attachment-redone records "$(wc -l <unsaved.jsonl)" 1
sha=$(sha256sum blob.bin | cut -c1-64)
expect attachment-redone "file written" "$(cmp -s "parts/$sha.bin" blob.bin && echo same)" same

# ---- a NUL that a name encodes makes it no plain name
for fixture in nul-rfc2231 nul-word; do
    row "$fixture" 0 "vstext: attachment 1: name '$( [ $fixture = nul-word ] && echo 'A\x00B' || echo 'ESC\x00APE4')' is not a plain file name; saved as 'attachment-1'" \
        "$vstext" attachments -o "names-$fixture" "$fixture.eml"
    expect "$fixture" "files" "$(ls "names-$fixture")" attachment-1
done

# ---- killed while it writes, then resumed: the same records as one whole run
mkdir tree
for i in $(seq 1 40); do printf 'document %s\n' "$i" >"tree/d$i.txt"; echo "tree/d$i.txt"; done >names.txt
"$vstext" extract -o whole.jsonl --manifest names.txt 2>/dev/null
mkfifo names
(head -n 5 names.txt; sleep 30) >names &
feeder=$!
"$vstext" extract --jobs 2 -o killed.jsonl --manifest names 2>/dev/null &
run=$!
for _ in $(seq 1 100); do [ "$({ wc -l <killed.jsonl; } 2>/dev/null || echo 0)" -ge 5 ] && break; sleep 0.1; done
expect kill "records written before the kill" "$(wc -l <killed.jsonl)" 5
kill -9 "$run" "$feeder" 2>/dev/null
wait "$run" "$feeder" 2>/dev/null
row resumed 0 "vstext: 35 documents, 0 attachments, 0 failed, 416 bytes, T s, 5 already done" \
    "$vstext" extract --resume -o killed.jsonl --manifest names.txt
expect resumed "records" "$(cmp -s killed.jsonl whole.jsonl && echo same)" same
# A text file that was lost is written again, with the documents after it.
"$vstext" extract -o texts.jsonl --text-dir texts tree 2>/dev/null
rm "texts/$(python3 -c 'import hashlib; print(hashlib.sha256(b"tree/d40.txt").hexdigest()[:16])').txt"
# The walk takes d40 before d5 to d9.
row text-redone 0 "vstext: 6 documents, 0 attachments, 0 failed, 67 bytes, T s, 34 already done" \
    "$vstext" extract --resume -o texts.jsonl --text-dir texts tree
expect text-redone "text files" "$(ls texts | wc -l)" 40

# ---- the large rows: an unencoded attachment of 300 MB under a 600 MB
# address space; it comes out whole, or memory runs out and that is said.
if ! $address_limits; then
    :
elif [ "$(df -Pk . | awk 'NR == 2 { print $4 }')" -lt 1200000 ]; then
    echo "skipped: the large rows need 1.2 GB free in $sandbox"
else
    { printf 'Subject: a\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n'
      printf 'Content-Type: application/octet-stream\nContent-Disposition: attachment; filename=big.bin\n'
      printf 'Content-Transfer-Encoding: 8bit\n\n'
      head -c 300000000 /dev/zero | tr '\0' y
      printf '\n--b--\n'; } >big8.eml
    prlimit --as=600000000 "$vstext" attachments -o big big8.eml >logs/big8.out 2>logs/big8.err
    whole_or_said big8 $? big/big.bin 300000000 "vstext: cannot read 'big8.eml': out of memory"
    rm -f big8.eml
    rm -rf big
fi

[ "$failures" -eq 0 ] || exit 1
echo "all failure cases said"
