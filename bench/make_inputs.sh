#!/bin/sh
# Writes the benchmark and instruction-count inputs into DIR, each about
# MEGABYTES MB (generated once; an input already there is kept):
#   text-1252.txt   windows-1252 prose: accents, the euro sign, curly quotes
#   text-utf8.txt   the same prose as UTF-8
#   text-utf16.txt  the same prose as UTF-16, little-endian, after FF FE
#   text-sjis.txt   Japanese prose in Shift-JIS, with ASCII words and digits
#   mails/          4 KB mails (windows-1252 bodies); MEGABYTES * 256 of them
#   mime-mails/     4.6 KB MIME mails written by Python's email package: a
#                   quoted-printable windows-1252 text part and a base64
#                   attachment of 600 bytes; as many as mails/ has
#   attach-mails/   MIME mails of about 64 KB, MEGABYTES * 16 of them: a
#                   quoted-printable text part, a base64 attachment of 40 KB
#                   and a quoted-printable text file attached (notes.txt)
#   zeros.bin       a sparse file: nothing but zero bytes
#   start.txt       a small plain ASCII file, whatever MEGABYTES says
# and beside each text its UTF-8 rendering by iconv (NAME.iconv); the MIME
# mails have none, their text is not their bytes.
# The prose is drawn from a fixed word list by a fixed pseudo-random
# sequence, so every run writes the same bytes, lines of varying length.
# usage: bench/make_inputs.sh DIR MEGABYTES [MAILS]
set -eu
dir=$1
megabytes=$2
mails=${3:-$((megabytes * 256))}
mkdir -p "$dir"

# prose BYTES WORDS...: UTF-8 lines of 1 to 16 words until BYTES bytes.
prose() {
  bytes=$1
  shift
  printf '%s\n' "$@" | awk -v limit="$bytes" '
    { word[n++] = $0 }
    END {
      seed = 12345; total = 0
      while (total < limit) {
        seed = (seed * 1103515245 + 12345) % 2147483648
        count = 1 + int(seed / 65536) % 16
        line = ""
        for (i = 0; i < count; i++) {
          seed = (seed * 1103515245 + 12345) % 2147483648
          line = line (i ? " " : "") word[int(seed / 65536) % n]
        }
        print line
        total += length(line) + 1
      }
    }'
}

latin_words="the of and to in a is that for it was on with as caf\303\251 cr\303\250me br\303\273l\303\251e
na\303\257ve fa\303\247ade d\303\251j\303\240 \342\202\25412,50 \342\200\234quoted\342\200\235 \342\200\223 \302\275
\303\274ber Stra\303\237e \303\205sa se\303\261or 1998 2024 price: (see) total, done. ma\303\261ana r\303\251sum\303\251"
japanese_words="\346\227\245\346\234\254\350\252\236 \343\201\256 \343\201\257 \343\202\222 \343\201\253 \343\201\214 \343\201\247
\346\226\207\346\233\270 \343\203\206\343\202\255\343\202\271\343\203\210 \345\244\211\346\217\233 \346\244\234\347\264\242
\343\203\241\343\203\274\343\203\253 \346\235\261\344\272\254 \345\244\247\351\230\252 \344\274\232\350\255\260 \350\263\207\346\226\231
\343\201\223\343\202\214 \343\201\247\343\201\231\343\200\202 \343\200\201 \343\200\214\346\263\250\343\200\215 ABC 2024 \345\271\264
\346\234\210 \346\227\245 \343\202\253\343\202\277\343\202\253\343\203\212 \346\274\242\345\255\227"

bytes=$((megabytes * 1024 * 1024))
if [ ! -s "$dir/text-utf8.txt" ]; then
  # shellcheck disable=SC2086
  prose "$bytes" $(printf '%b' "$latin_words") > "$dir/text-utf8.txt.tmp"
  mv "$dir/text-utf8.txt.tmp" "$dir/text-utf8.txt"
fi
[ -s "$dir/text-utf8.txt.iconv" ] || cp "$dir/text-utf8.txt" "$dir/text-utf8.txt.iconv"
if [ ! -s "$dir/text-1252.txt" ]; then
  iconv -f UTF-8 -t CP1252 "$dir/text-utf8.txt" > "$dir/text-1252.txt"
  cp "$dir/text-utf8.txt" "$dir/text-1252.txt.iconv"
fi
if [ ! -s "$dir/text-utf16.txt" ]; then
  { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$dir/text-utf8.txt"; } > "$dir/text-utf16.txt"
  cp "$dir/text-utf8.txt" "$dir/text-utf16.txt.iconv"
fi
if [ ! -s "$dir/text-sjis.txt" ]; then
  # shellcheck disable=SC2086
  prose "$bytes" $(printf '%b' "$japanese_words") | iconv -f UTF-8 -t SHIFT_JIS > "$dir/text-sjis.txt"
  iconv -f SHIFT_JIS -t UTF-8 "$dir/text-sjis.txt" > "$dir/text-sjis.txt.iconv"
fi
[ -s "$dir/zeros.bin" ] || truncate -s "$bytes" "$dir/zeros.bin"
[ -s "$dir/start.txt" ] || prose 2000 the of and to in a is that for it was on with as 1998 2024 price: > "$dir/start.txt"
if [ ! -s "$dir/mails/list" ]; then
  mkdir -p "$dir/mails"
  # shellcheck disable=SC2086
  prose $((mails * 4400)) $(printf '%b' "$latin_words") | iconv -f UTF-8 -t CP1252 | awk -v dir="$dir/mails" -v count="$mails" '
    function start(k) {
      name = sprintf("%s/%05d.eml", dir, k); size = 0
      printf "From: Sender %d <sender%d@example.org>\nTo: list@example.org\n", k, k % 97 > name
      printf "Subject: report %d on the caf\351 accounts\n", k > name
      printf "Date: Mon, %d Jan 2024 10:%02d:00 +0100\nMessage-ID: <%d@example.org>\n", 1 + k % 28, k % 60, k > name
      printf "MIME-Version: 1.0\nContent-Type: text/plain; charset=windows-1252\n" > name
      printf "Content-Transfer-Encoding: 8bit\n\n" > name
      size = 300
    }
    BEGIN { k = 0; start(k) }
    {
      print > name; size += length($0) + 1
      if (size >= 4096) { close(name); printf "%05d.eml\n", k > (dir "/list"); if (++k == count) exit; start(k) }
    }'
  (cd "$dir/mails" && xargs cat < list > ../mails.iconv.in && iconv -f CP1252 -t UTF-8 ../mails.iconv.in > ../mails.iconv && rm ../mails.iconv.in)
fi
# write_mime_mails FOLDER COUNT KIND: COUNT MIME mails into FOLDER (and
# their names into FOLDER/list) from the prose lines on standard input,
# written by Python's email package; KIND small: a 2.8 KB text part and a
# 600-byte attachment; attached: a 2 KB text part, a 40 KB attachment and a
# 4 KB text file.
write_mime_mails() {
  mkdir -p "$1"
  /usr/bin/python3 -c '
import random, sys
from email.message import EmailMessage
folder, count, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
lines = sys.stdin.read().splitlines(keepends=True)
rng = random.Random(26 if kind == "small" else 27)
at = 0
def prose(size):
    global at
    text = []
    while sum(map(len, text)) < size and at < len(lines):
        text.append(lines[at])
        at += 1
    return "".join(text)
# Subject, weekday and hour of the date, mark of the message id, size of the text part.
MAIL_KINDS = {"small": ("report %d on the caf\u00e9 accounts", "Mon", 10, "", 2800),
              "attached": ("scans %d of the caf\u00e9 accounts", "Tue", 11, "a", 2000)}
names = []
for k in range(count):
    msg = EmailMessage()
    msg["From"] = "Sender %d <sender%d@example.org>" % (k, k)
    msg["To"] = "list@example.org"
    subject, weekday, hour, id_mark, text_size = MAIL_KINDS[kind]
    msg["Subject"] = subject % k
    msg["Date"] = "%s, %d Jan 2024 %d:%02d:00 +0100" % (weekday, 1 + k % 28, hour, k % 60)
    msg["Message-ID"] = "<%s%d@example.org>" % (id_mark, k)
    msg.set_content(prose(text_size), charset="windows-1252", cte="quoted-printable")
    if kind == "small":
        msg.add_attachment(rng.randbytes(600), maintype="application", subtype="octet-stream",
                           filename="scan-%05d.bin" % k)
    else:
        msg.add_attachment(rng.randbytes(40960), maintype="application", subtype="pdf",
                           filename="scan-%05d.pdf" % k)
        msg.add_attachment(prose(4000), subtype="plain", charset="windows-1252", cte="quoted-printable",
                           filename="notes.txt")
    name = "%05d.eml" % k
    with open("%s/%s" % (folder, name), "wb") as f:
        f.write(msg.as_bytes())
    names.append(name)
with open(folder + "/list", "w") as f:
    f.write("".join(n + "\n" for n in names))
' "$@"
}
if [ ! -s "$dir/mime-mails/list" ]; then
  # shellcheck disable=SC2086
  prose $((mails * 2800)) $(printf '%b' "$latin_words") | write_mime_mails "$dir/mime-mails" "$mails" small
fi
if [ ! -s "$dir/attach-mails/list" ]; then
  # shellcheck disable=SC2086
  prose $((megabytes * 16 * 6200)) $(printf '%b' "$latin_words") |
    write_mime_mails "$dir/attach-mails" $((megabytes * 16)) attached
fi
