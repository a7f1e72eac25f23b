#!/bin/sh
# vstext on files past 4 GiB, made here as sparse files and removed after:
#   - a windows-1252 file of 4 GiB + 2 MiB whose text past 4 GiB must equal
#     iconv's, and whose uuencoded block past 4 GiB info must place exactly
#     and extract must list with the digest of the bytes attachments writes;
#   - the same at 9 GiB, text past 8 GiB;
#   - a mailbox whose first message is over 4 GiB (reported by number and
#     left out) and whose second message, past 4 GiB, has a base64
#     attachment that must come out byte for byte.
# The holes are zero bytes, which the filter drops, with a line feed every
# MiB; so the text of a file is iconv's text of its bytes without the zeros.
# usage: big_files.sh VSTEXT WORKDIR
set -eu
vstext=$1
work=$2/big-files
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

# Sparse files must be possible here, and there must be room for what is written.
truncate -s 1G "$work/probe" 2>/dev/null || { echo "SKIP: cannot make a sparse file in $work"; exit 77; }
[ "$(du -k "$work/probe" | cut -f1)" -lt 1024 ] || { echo "SKIP: $work does not keep files sparse"; exit 77; }
rm -f "$work/probe"
avail=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
[ "$avail" -gt 400000 ] || { echo "SKIP: less than 400 MB free in $work"; exit 77; }

# make.py FILE SIZE KIND: writes the file and FILE.dense, its bytes without zeros.
cat > "$work/make.py" <<'PY'
import base64, sys
path, size, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
G = 1 << 30
M = 1 << 20
def text(tag, n):
    return b"".join(b"%s line %d: caf\xe9 \x80 5 \x93quoted\x94 na\xefve\n" % (tag, i) for i in range(n))
parts = []  # (offset, bytes)
if kind == "plain":
    parts.append((0, b"Subject: a large plain file\n\n" + text(b"head", 100)))
    tail = text(b"tail", 200) + b"begin 644 far.bin\n" + b"".join(
        b"M" + bytes(range(0x21, 0x21 + 60)) + b"\n" for _ in range(3)) + b"`\nend\n" + text(b"after", 50)
    parts.append((size - 2 * M + 12345, tail))
    for at in range(M, size - 2 * M, M):
        parts.append((at, b"\n"))
else:
    payload = bytes((i * 7 + i // 251) & 0xFF for i in range(300000))
    open(path + ".payload", "wb").write(payload)
    first = b"From a@example.org Mon Jan  1 00:00:00 2024\nSubject: huge\n\n"
    parts.append((0, first))
    second = (b"\n\nFrom b@example.org Mon Jan  1 00:00:00 2024\nFrom: Bob <b@example.org>\nSubject: far\n"
              b"MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\n"
              b"Content-Type: text/plain\n\nsee the file\n--XX\n"
              b"Content-Type: application/octet-stream; name=\"far.bin\"\nContent-Transfer-Encoding: base64\n\n"
              + base64.encodebytes(payload) + b"--XX--\n")
    at = size - len(second)
    parts.append((at, second))
    for p in range(M, at - M, M):
        parts.append((p, b"\n"))
    open(path + ".second", "w").write(str(at + 2))
parts.sort()
with open(path, "wb") as f:
    f.truncate(size)
    for at, data in parts:
        f.seek(at)
        f.write(data)
with open(path + ".dense", "wb") as f:
    for at, data in parts:
        f.write(data.replace(b"\0", b""))
if kind == "plain":
    open(path + ".block", "w").write(str(size - 2 * M + 12345 + tail.index(b"begin 644")))
PY

# ---- plain windows-1252 files past 4 GiB and at 9 GiB
for size in $((4 * 1073741824 + 2 * 1048576)) $((9 * 1073741824)); do
    f="$work/plain-$size.txt"
    python3 "$work/make.py" "$f" "$size" plain
    iconv -f WINDOWS-1252 -t UTF-8 "$f.dense" > "$f.iconv" || fail "iconv failed"
    # The uuencoded block is not text: iconv's text without its lines, and
    # with the marker vstext puts in their place.
    sed -e '/^begin 644 far.bin$/,/^end$/c\[attachment: far.bin]' "$f.iconv" > "$f.expected"
    "$vstext" text --type 4005 -o "$f.out" "$f" || fail "text of $size bytes failed"
    cmp "$f.out" "$f.expected" || fail "text of $size bytes differs from iconv's"
    rm -f "$f.iconv" "$f.expected"
    if [ "$size" -lt $((5 * 1073741824)) ]; then
        /usr/bin/python3 -c 'import binascii, sys
sys.stdout.buffer.write(b"".join(binascii.a2b_uu(b"M" + bytes(range(0x21, 0x21 + 60))) for _ in range(3)))' > "$f.uu"
        "$vstext" info --type 4005 "$f" > "$f.info" || fail "info of $size bytes failed"
        expected="  1  far.bin  uuencode  $(stat -c %s "$f.uu") bytes, block at byte $(cat "$f.block") (flags 0x00000002)"
        grep -qxF "$expected" "$f.info" || fail "info: no line '$expected' in: $(cat "$f.info")"
        # extract: one record with text's text and the block past 4 GiB decoded.
        "$vstext" extract --type 4005 --jobs 2 --no-progress -o "$f.jsonl" "$f" 2> "$f.err" ||
            fail "extract of $size bytes failed: $(cat "$f.err")"
        "$vstext" attachments --type 4005 -o "$work/plain-att" "$f" > /dev/null || fail "attachments of $size bytes failed"
        block="$work/plain-att/far.bin"
        cmp "$block" "$f.uu" || fail "attachments: the block past 4 GiB differs from what binascii decodes"
        listed=$(/usr/bin/python3 -c '
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
if len(lines) != 1: sys.exit("%d records" % len(lines))
r = json.loads(lines[0])
if "error" in r: sys.exit("error record: %s" % r["error"])
if r["text"] != open(sys.argv[2], encoding="utf-8").read(): sys.exit("the text differs from that of vstext text")
print(r["range"], r["limit"], [(a["index"], a["name"], a["encoding"], a["size"], a["sha256"]) for a in r["attachments"]])
' "$f.jsonl" "$f.out") || fail "extract of $size bytes: $listed"
        expected="[0, $size] None [(1, 'far.bin', 'uuencode', $(stat -c %s "$block"), '$(sha256sum "$block" | cut -d" " -f1)')]"
        [ "$listed" = "$expected" ] || fail "extract listed: $listed, expected: $expected"
        rm -rf "$f.jsonl" "$f.err" "$f.uu" "$work/plain-att"
    fi
    rm -f "$f.out"
    rm -f "$f"
done

# ---- a mailbox: a first message over 4 GiB, a second past 4 GiB with an attachment
box="$work/box.mbox"
python3 "$work/make.py" "$box" $((4 * 1073741824 + 3 * 1048576)) mail
status=0
"$vstext" attachments --type 1132 -o "$work/out" "$box" > "$work/att.out" 2> "$work/att.err" || status=$?
[ "$status" -eq 1 ] || fail "attachments: exit code $status, expected 1 (a message left out): $(cat "$work/att.err")"
grep -q "message 1 of '$box' (at byte 0): too large" "$work/att.err" ||
    fail "attachments: the message over 4 GiB is not named: $(cat "$work/att.err")"
[ "$(cat "$work/att.out")" = "$work/out/far.bin" ] || fail "attachments wrote: $(cat "$work/att.out")"
cmp "$work/out/far.bin" "$box.payload" || fail "the attachment past 4 GiB differs from what was encoded"
echo "big files: all passed"
