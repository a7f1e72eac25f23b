#!/usr/bin/python3
"""Tables of mail field values and how Python's email package reads them.

    python_tables.py write DIR   writes every table into DIR
    python_tables.py check DIR   fails unless DIR holds exactly what `write`
                                 gives with this Python

The host kit's tests read these tables and compare its readings of the same
values with Python's; where the kit reads a value otherwise, the test says
so and why, case by case.  Python (Debian's /usr/bin/python3, policy
email.policy.default) is the independent reference:

  mail_dates.tsv      value, then email.utils.parsedate_to_datetime's answer
                      in RFC 3339 ("-00:00" for a naive datetime, which
                      Python gives for -0000 and unknown zones), or \\N when
                      it raises
  mail_addresses.tsv  value, then for each address of headerregistry's
                      AddressHeader: display name (\\N when empty) and
                      addr_spec; \\E alone when Python raises
  message_ids.tsv     value, then the msg-id _header_value_parser reads
                      (id-left@id-right, no brackets), or \\E when it finds a
                      defect in it
  header_fields.tsv   name, the unfolded raw value, then the decoded value of
                      an unstructured header (the fields of message_from_bytes
                      in order)
  encoding_labels.tsv each label of python3-webencodings' copy of the
                      Encoding Standard's label table, and its encoding
  single_byte_sets.tsv each single-byte encoding of that table, then the
                      characters of the bytes 0x80 to 0xFF through its Python
                      codec (\\N where the codec has none)

Fields are separated by tabs; a backslash escapes a backslash, tab, line
feed, carriage return, other control characters as \\xNN, and \\N stands for
none.  A byte Python could not decode (a lone surrogate) is written U+FFFD.  Each table's cases are below; add a case here and run `write`.
"""
import codecs
import datetime
import email
import email.headerregistry
import email.policy
import email.utils
import os
import sys
from email import _header_value_parser as parser

import webencodings
import webencodings.labels

DATES = [
    # RFC 5322
    "Fri, 05 Jan 2024 16:30:00 +0100",
    "5 Jan 2024 16:30:00 +0100",
    "Fri, 5 Jan 2024 16:30 +0100",
    "Fri, 05 Jan 2024 16:30:00 -0500",
    "Fri, 05 Jan 2024 16:30:00 +0000",
    "Sat, 01 Jan 2000 00:00:00 -0330",
    "Fri, 05 Jan 2024 16:30:00 +0545",
    "Fri, 05 Jan 2024 16:30:00 +2359",
    "Thu, 29 Feb 2024 23:59:59 -1200",
    "Fri, 5 Jan 2024 4:5:6 +0100",
    # a wrong weekday, spacing, case, comments
    "Mon, 05 Jan 2024 16:30:00 +0100",
    "Fri,05 Jan 2024 16:30:00 +0100",
    "  Fri,   05  Jan   2024 16:30:00\t+0100  ",
    "fri, 05 JAN 2024 16:30:00 +0100",
    "Fri, 05 January 2024 16:30:00 +0100",
    "Fri, 05 Jan 2024 16:30:00 +0100 (CET)",
    "Fri, 05 Jan 2024 16:30:00 +0100 +0200",
    "Fri, 05 Jan 2024, 16:30:00 +0100",
    "Friday, 05 Jan 2024 16:30:00 +0100",
    # the obsolete forms: two- and three-digit years, zone names, military
    # letters, no zone, -0000
    "Fri, 05 Jan 24 16:30:00 +0100",
    "Tue, 05 Jan 99 16:30:00 +0100",
    "Thu, 05 Jan 68 16:30:00 +0100",
    "Sun, 05 Jan 69 16:30:00 +0100",
    "Sat, 05 Jan 0 16:30:00 +0100",
    "05 Jan 105 16:30:00 +0100",
    "Fri, 05 Jan 2024 16:30:00 GMT",
    "Fri, 05 Jan 2024 16:30:00 UT",
    "Fri, 05 Jan 2024 16:30:00 UTC",
    "Fri, 05 Jan 2024 16:30:00 Z",
    "Fri, 05 Jan 2024 16:30:00 EST",
    "Fri, 05 Jan 2024 16:30:00 edt",
    "Fri, 05 Jan 2024 16:30:00 CST",
    "Fri, 05 Jan 2024 16:30:00 CDT",
    "Fri, 05 Jan 2024 16:30:00 MST",
    "Fri, 05 Jan 2024 16:30:00 MDT",
    "Fri, 05 Jan 2024 16:30:00 PST",
    "Fri, 05 Jan 2024 16:30:00 PDT",
    "Fri, 05 Jan 2024 16:30:00 AST",
    "Fri, 05 Jan 2024 16:30:00 ADT",
    "Fri, 05 Jan 2024 16:30:00 A",
    "Fri, 05 Jan 2024 16:30:00 M",
    "Fri, 05 Jan 2024 16:30:00 N",
    "Fri, 05 Jan 2024 16:30:00 Y",
    "Fri, 05 Jan 2024 16:30:00 CET",
    "Fri, 05 Jan 2024 16:30:00 -0000",
    "Fri, 05 Jan 2024 16:30:00",
    "Fri, 05 Jan 2024 16:30",
    # the zone against the time, day and month swapped, RFC 850, asctime,
    # dots in the time, numbers Python's int() reads
    "Fri, 05 Jan 2024 16:30:00+0100",
    "Fri, 05 Jan 2024 16:30:00-0500",
    "Jan 05 2024 16:30:00 +0100",
    "Fri, Jan 5 2024 16:30:00 +0100",
    "Friday, 05-Jan-24 16:30:00 GMT",
    "05-Jan-2024 16:30:00 +0100",
    "Fri Jan  5 16:30:00 2024",
    "Fri, 05 Jan 2024 16.30.00 +0100",
    "Fri, 05 Jan 2024 16.30 +0100",
    "Fri, 05 Jan 2024 16:30:00 +01",
    "Fri, 05 Jan 2024 16:30:00 +01:00",
    "Fri, 05 Jan 2024 16:30:00 1_00",
    "Fri, +5 Jan 2024 16:30:00 +0100",
    "Fri, 05 Jan 2024 16:30:00 pm",
    # what is not a date
    "",
    "   ",
    "garbage",
    "Fri, 05 Jan",
    "Fri, 05 Jan 2024",
    "2024-01-05T16:30:00+01:00",
    "Fri, 05 Foo 2024 16:30:00 +0100",
    "Fri, 30 Feb 2024 16:30:00 +0100",
    "Wed, 29 Feb 2023 16:30:00 +0100",
    "Fri, 05 Jan 2024 24:00:00 +0100",
    "Fri, 05 Jan 2024 16:60:00 +0100",
    "Fri, 05 Jan 2024 16:30:60 +0100",
    "Fri, 00 Jan 2024 16:30:00 +0100",
    "Fri, 05 Jan 10000 16:30:00 +0100",
    "Fri, 05 Jan 2024 16:30:00 +2400",
    "Fri, 05 Jan 2024 16:30:00 -9999",
    "Fri, 05 Jan 2024 16:30:00:00 +0100",
    "Fri, 05 Jan 2024 16 +0100",
    "Fri, x5 Jan 2024 16:30:00 +0100",
    "Fri, 05 Jan 20x4 16:30:00 +0100",
    "Fri, 05 Jan 2024 1_:30:00 +0100",
    "Fri, 05 Jan 99999999999999999999999 16:30:00 +0100",
    "Fri, 05 Jan 2024 16:30:00 +99999999999999999999",
    "Fri, 5--24 16:30 GMT",
    ", , , , ,",
]

ADDRESSES = [
    # names, bare and angle-only addresses
    "Alice <alice@example.com>",
    "alice@example.com",
    "<alice@example.com>",
    "  Alice   Liddell  <alice@example.com>  ",
    "Joe Q. Public <john.q.public@example.com>",
    "Mary Smith <mary@x.test>, jdoe@example.org, Who? <one@y.test>",
    '"" <a@b.example>',
    "a@b",
    "joe@[127.0.0.1]",
    "Jörg Müller <joerg@example.de>",
    # encoded names
    "=?utf-8?q?J=C3=B6rg?= <joerg@example.com>",
    "=?iso-8859-1?q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>",
    "A =?utf-8?b?w7w=?= B <x@y.example>",
    "=?utf-8?q?Doe=2C_John?= <x@y.example>",
    '"=?utf-8?q?J=C3=B6rg?=" <j@x.example>',
    "=?utf-8?b?w6k=?==?utf-8?q?b?= <x@y.example>",
    "=?utf-8?q?a?= =?utf-8?q?b?= <x@y.example>",
    "=?utf-8?b?4o?= =?utf-8?b?Ks?= <x@y.example>",
    "=?x-unknown?q?abc?= <x@y.example>",
    "abc=?utf-8?q?x?= <x@y.example>",
    # quoted strings: commas, escapes, specials
    '"Doe, John" <john@example.com>, jane@example.com',
    '"quoted \\" name" <q@x.example>',
    '<boss@nil.test>, "Giant; \\"Big\\" Box" <sysservices@example.net>',
    '"a   b" <x@y.example>',
    '"a" "b" <x@y.example>',
    '"a@b" <c@d.example>',
    '"a b"@c.example',
    # groups
    "Undisclosed recipients:;",
    "friends: a@b.example, \"B\" <b@c.example>;, e@f.example",
    "A Group:Ed Jones <c@a.test>,joe@where.test,John <jdoe@one.test>;",
    "G: a@b.example",
    "G: a@b.example; junk",
    "empty: ; x@y.example",
    # comments
    "a@b.example (Alice Comment)",
    "(c) Alice (x) <a@b.example> (y)",
    "Pete(A nice \\) chap) <pete(his account)@silly.test(his host)>",
    "x@y.example (=?utf-8?q?J=C3=B6rg?=)",
    "a(x)@b(y).example",
    "a @ b . example",
    "a@b.example, (comment only), c@d.example",
    # obsolete routes, empty elements, local parts
    "<@route1,@route2:a@b.example>",
    "Bob <@r.example:bob@b.example>",
    "a@b.example,,d@e.example",
    ", a@b.example",
    "a.@b.example",
    "a..b@c.example",
    # garbage
    "garbage",
    "",
    "just text, more",
    "@@@",
    "<>",
    "Name <>",
    "Alice <alice@example.com",
    "local part@ex.com",
    "a@b.example.",
    "<a@b.example> extra",
    "A <a@b.example> B <c@d.example>",
    "A <a@b.example>; c@d.example",
    '"unterminated <a@b.example>',
    "(unterminated <a@b.example>",
    "a@b.example <c@d.example>",
    "<<a@b.example>>",
    "\\x <a@b.example>",
]

MESSAGE_IDS = [
    "<a@b.example>",
    "  <a@b.example>  ",
    "<a@b.example> (comment)",
    "(c) <a@b.example>",
    "<a.b.c@[1.2.3.4]>",
    "<20240105163000.1234@mail.example.com>",
    "<a@b.example",
    "a@b.example",
    "<a b@c.example>",
    "<a@b.example><c@d.example>",
    "<abc>",
    "<\"q\"@b.example>",
    "",
    "junk <a@b.example>",
    "<a@b.example.>",
    "<a..b@c.example>",
]

HEADER_BLOCKS = [
    b"From: Alice <alice@example.com>\r\n"
    b"To: bob@example.com\r\n"
    b"Subject: plain\r\n"
    b"subject: a second, lower case\r\n"
    b"X-Empty:\r\n"
    b"X-Spaces:    padded\r\n"
    b"\r\n",
    b"Subject: folded\r\n  across\r\n\tthree lines\r\n"
    b"Received: from a.example (a.example [192.0.2.1])\r\n"
    b"\tby b.example with ESMTP id 123; Fri, 05 Jan 2024 16:30:00 +0100\r\n"
    b"\r\n",
    b"Subject: =?utf-8?b?R3LDvMOfZSBhdXMgS8O2bG4=?=\r\n"
    b"Subject: Re: =?iso-8859-1?q?caf=E9?= ok\r\n"
    b"Subject: =?utf-8?q?a?= =?utf-8?q?b?= c\r\n"
    b"Subject: =?utf-8?q?a_b?=\r\n"
    b"Subject: =?UTF-8?B?w6Q=?==?UTF-8?B?w7Y=?=\r\n"
    b"Subject: =?iso-8859-1?q?=E9?= =?koi8-r?b?8NLJ18XU?=\r\n"
    b"Subject: =?utf-8*de?q?Gr=C3=BC=C3=9Fe?=\r\n"
    b"Subject: =?utf-8?q?folded?=\r\n =?utf-8?q?_words?=\r\n"
    b"From: =?utf-8?q?J=C3=B6rg?= <joerg@example.com>\r\n"
    b"\r\n",
    b"Subject: =?utf-8?b?!!!?= x\r\n"
    b"Subject: =?utf-8?q?abc\r\n"
    b"Subject: 100% =? not a word\r\n"
    b"Subject: =?utf-8?b?4oI=?= =?utf-8?b?rA==?=\r\n"
    b"\r\n",
]


# Stands for "Python raised" or "Python found a defect" in a table.
FAILED = object()


def escape(text):
    if text is FAILED:
        return "\\E"
    if text is None:
        return "\\N"
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif c == "\t":
            out.append("\\t")
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\x%02X" % ord(c))
        elif 0xD800 <= ord(c) <= 0xDFFF:  # a byte Python could not decode
            out.append("\uFFFD")
        else:
            out.append(c)
    return "".join(out)


def row(*fields):
    return "\t".join(escape(f) for f in fields) + "\n"


def date_rows():
    for value in DATES:
        try:
            dt = email.utils.parsedate_to_datetime(value)
        except Exception:  # ValueError, and OverflowError for huge numbers
            yield row(value, None)
            continue
        text = dt.isoformat()
        yield row(value, text + "-00:00" if dt.tzinfo is None else text)


def address_rows():
    factory = email.policy.default.header_factory
    for value in ADDRESSES:
        try:
            header = factory("to", value)
            addresses = [(a.display_name or None, a.addr_spec) for a in header.addresses]
        except Exception:
            yield row(value, FAILED)
            continue
        yield row(value, *[f for a in addresses for f in a])


def message_id_rows():
    for value in MESSAGE_IDS:
        tree = parser.parse_message_id(value)
        if tree.all_defects or not tree or tree[0].token_type != "msg-id":
            yield row(value, FAILED)
            continue
        kept = [t for t in tree[0] if t.token_type not in ("cfws", "msg-id-start", "msg-id-end")]
        yield row(value, "".join(t.value for t in kept))


# Header fields decoded and unfolded but not rewritten: the address and date
# classes would reformat From and Date.
UNSTRUCTURED = email.policy.default.clone(header_factory=email.headerregistry.HeaderRegistry(use_default_map=False))


def header_rows():
    for block in HEADER_BLOCKS:
        message = email.message_from_bytes(block, policy=UNSTRUCTURED)
        for (name, raw), (_, decoded) in zip(message.raw_items(), message.items()):
            unfolded = raw.replace("\r", "").replace("\n", "")
            yield row(name, unfolded, str(decoded))


def label_rows():
    for label, name in sorted(webencodings.labels.LABELS.items()):
        yield row(label, name)


NOT_SINGLE_BYTE = {"big5", "euc-jp", "euc-kr", "gb18030", "gbk", "hz-gb-2312", "iso-2022-jp", "iso-2022-kr",
                   "shift_jis", "utf-8", "utf-16be", "utf-16le", "x-user-defined"}


def single_byte_rows():
    for name in sorted(set(webencodings.labels.LABELS.values())):
        if name in NOT_SINGLE_BYTE:
            continue
        decoder = webencodings.lookup(name).codec_info
        chars = []
        for byte in range(0x80, 0x100):
            try:
                chars.append(decoder.decode(bytes([byte]), "strict")[0])
            except UnicodeDecodeError:
                chars.append(None)
        yield row(name, *chars)


TABLES = {
    "mail_dates.tsv": date_rows,
    "mail_addresses.tsv": address_rows,
    "message_ids.tsv": message_id_rows,
    "header_fields.tsv": header_rows,
    "encoding_labels.tsv": label_rows,
    "single_byte_sets.tsv": single_byte_rows,
}


def table(rows):
    return "# written by python_tables.py from Python %s; do not edit\n" % sys.version.split()[0] + "".join(rows())


def main(argv):
    if len(argv) != 3 or argv[1] not in ("write", "check"):
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[2]
    stale = []
    for name, rows in TABLES.items():
        path = os.path.join(folder, name)
        text = table(rows)
        if argv[1] == "write":
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
            continue
        try:
            with open(path, encoding="utf-8", newline="\n") as f:
                held = f.read()
        except OSError as e:
            held = None
            print("%s: %s" % (path, e.strerror), file=sys.stderr)
        # The first line names the Python that wrote the table.
        if held is None or held.split("\n", 1)[-1] != text.split("\n", 1)[-1]:
            stale.append(path)
    for path in stale:
        print("%s: not what Python reads now; run python_tables.py write" % path, file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
