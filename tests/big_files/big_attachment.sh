#!/bin/sh
# vstext on an attachment larger than 16-bit block numbers could hold
# (65,520 blocks of 4,096 bytes, 268,369,920 bytes): a base64 part of
# 271,369,921 bytes, made here and removed after, must come out whole from
# attachments and be listed by extract with its size and digest, no limit.
# usage: big_attachment.sh VSTEXT WORKDIR
set -eu
vstext=$1
work=$2/big-attachment
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

size=271369921
# The mail (366 MB), the attachment written (271 MB) and room to spare.
avail=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
[ "$avail" -gt 1200000 ] || { echo "SKIP: less than 1.2 GB free in $work"; exit 77; }

# Bytes without a pattern that repeats within a block: AES in counter mode
# over zeros, with a fixed key.
openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f -iv 0 -in /dev/zero 2>/dev/null |
    head -c "$size" > "$work/payload" || true
[ "$(stat -c %s "$work/payload")" -eq "$size" ] || fail "could not make the payload"
digest=$(sha256sum "$work/payload" | cut -d' ' -f1)
mail="$work/big.eml"
{
    printf 'From: ann@example.org\nSubject: a large attachment\nMIME-Version: 1.0\n'
    printf 'Content-Type: multipart/mixed; boundary="BB"\n\n--BB\nContent-Type: text/plain\n\nsee the file\n'
    printf -- '--BB\nContent-Type: application/octet-stream; name="big.bin"\nContent-Transfer-Encoding: base64\n\n'
    base64 "$work/payload"
    printf -- '--BB--\n'
} > "$mail"
rm -f "$work/payload"

"$vstext" attachments -o "$work/out" "$mail" > "$work/att.out" 2> "$work/att.err" ||
    fail "attachments failed: $(cat "$work/att.err")"
[ "$(cat "$work/att.out")" = "$work/out/big.bin" ] || fail "attachments wrote: $(cat "$work/att.out")"
[ "$(stat -c %s "$work/out/big.bin")" -eq "$size" ] ||
    fail "attachments wrote $(stat -c %s "$work/out/big.bin") bytes, not $size"
[ "$(sha256sum "$work/out/big.bin" | cut -d' ' -f1)" = "$digest" ] || fail "the attachment differs from what was encoded"
rm -rf "$work/out"

"$vstext" extract --no-progress -o "$work/big.jsonl" "$mail" 2> "$work/extract.err" ||
    fail "extract failed: $(cat "$work/extract.err")"
listed=$(/usr/bin/python3 -c '
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
if len(lines) != 1: sys.exit("%d records" % len(lines))
r = json.loads(lines[0])
if "error" in r: sys.exit("error record: %s" % r["error"])
print(r["limit"], [(a["name"], a["encoding"], a["size"], a["sha256"]) for a in r["attachments"]])
' "$work/big.jsonl") || fail "extract: $listed"
expected="None [('big.bin', 'base64', $size, '$digest')]"
[ "$listed" = "$expected" ] || fail "extract listed: $listed, expected: $expected"
echo "big attachment: all passed"
