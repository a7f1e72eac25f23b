#!/usr/bin/python3
"""Mail fixtures written by Python's email package, with their expected bytes.

    make_fixtures.py write DIR   writes every fixture and its expectations
    make_fixtures.py check DIR   fails unless DIR holds exactly what `write`
                                 gives, and unless Python's own parser finds
                                 in each fixture the bytes that are expected

Each fixture NAME comes with NAME.K.b64 (the decoded bytes of its K-th base64
part, in the order of the parts in the file) and NAME.K.qp (the decoded text
of its K-th quoted-printable part).  A UTF-8 text NAME.txt comes with
NAME.utf16 (its characters as UTF-16 little-endian code units, line ends left
out).  The filter's tests read the attachments back through the sub-stream
and compare them with these files; Python is the independent reference.

Everything is deterministic: fixed boundaries, fixed dates, seeded bytes.
"""
import email
import email.charset
import email.policy
import mailbox
import os
import random
import sys
from email.mime.application import MIMEApplication
from email.mime.image import MIMEImage
from email.mime.message import MIMEMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

DATA = "/usr/lib/python3.11/test/test_email/data"
POLICY = email.policy.compat32.clone(linesep="\n")


def image(name):
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


def noise(seed, n):
    return random.Random(seed).randbytes(n)


def headers(msg, subject, sender="alice@example.com"):
    msg["From"] = sender
    msg["To"] = "bob@example.com"
    msg["Subject"] = subject
    msg["Date"] = "Mon, 01 Jan 2024 10:00:00 +0000"
    return msg


def multipart(kind, boundary, *parts):
    m = MIMEMultipart(kind, boundary=boundary)
    for p in parts:
        m.attach(p)
    return m


def attachment(data, subtype, filename):
    a = MIMEApplication(data, subtype)
    a.add_header("Content-Disposition", "attachment", filename=filename)
    return a


def picture(name):
    p = MIMEImage(image(name))
    p.add_header("Content-Disposition", "attachment", filename=name)
    return p


def flat(msg):
    return msg.as_bytes(policy=POLICY)


def mailbox_of_five():
    out = b""
    for i in range(5):
        m = multipart("mixed", f"=====box{i}==",
                      MIMEText(f"Message {i} carries one file.\n", "plain", "us-ascii"),
                      attachment(noise(100 + i, 3000), "octet-stream", f"file{i}.bin"))
        if i == 2:
            m.attach(picture("python.gif"))
        headers(m, f"box {i}")
        out += b"From alice@example.com Mon Jan  1 10:00:00 2024\n" + flat(m) + b"\n"
    return out


def nested():
    # mixed: an alternative body, a zip, a forwarded message with its own
    # picture, and a last file.
    forwarded = headers(multipart("mixed", "=====fwd==",
                                  MIMEText("See the picture.\n", "plain", "us-ascii"),
                                  picture("python.gif")), "forwarded", "carol@example.com")
    m = multipart("mixed", "=====outer==",
                  multipart("alternative", "=====alt==",
                            MIMEText("Plain body.\n", "plain", "us-ascii"),
                            MIMEText("<p>HTML body.</p>\n", "html", "us-ascii")),
                  attachment(noise(1, 2000), "zip", "archive.zip"),
                  MIMEMessage(forwarded),
                  attachment(noise(2, 3000), "pdf", "last.pdf"))
    return flat(headers(m, "nested"))


def three_levels():
    # mixed > alternative > related > picture, then a file after all of it.
    related = multipart("related", "=====rel==",
                        MIMEText("<p><img src=\"cid:logo\"></p>\n", "html", "us-ascii"),
                        picture("python.png"))
    m = multipart("mixed", "=====top==",
                  multipart("alternative", "=====mid==",
                            MIMEText("Plain body.\n", "plain", "us-ascii"), related),
                  attachment(noise(3, 1500), "octet-stream", "after.bin"))
    return flat(headers(m, "three levels"))


def missing_inner_close():
    # The inner multipart's closing delimiter is left out, as many mailers
    # do: the next outer delimiter closes it.
    m = multipart("mixed", "=====outer==",
                  multipart("alternative", "=====inner==",
                            MIMEText("Plain body.\n", "plain", "us-ascii"),
                            attachment(noise(4, 900), "octet-stream", "inner.bin")),
                  attachment(noise(5, 1200), "octet-stream", "outer.bin"))
    raw = flat(headers(m, "missing inner close"))
    close = b"--=====inner==--\n"
    assert raw.count(close) == 1
    return raw.replace(close, b"")


def rewrap_base64(raw, lengths):
    """Joins the lines of the one long base64 part of raw and cuts them again
    at the given lengths (cycled); lengths None gives one line."""
    head, sep, rest = raw.partition(b"Content-Transfer-Encoding: base64\n")
    cut = rest.index(b"\n\n") + 2
    body_start = cut
    body_end = rest.index(b"\n--", body_start)
    encoded = rest[body_start:body_end].replace(b"\n", b"")
    lines = []
    i = 0
    k = 0
    while i < len(encoded):
        n = len(encoded) if lengths is None else lengths[k % len(lengths)]
        lines.append(encoded[i:i + n])
        i += n
        k += 1
    return head + sep + rest[:body_start] + b"\n".join(lines) + rest[body_end:]


def long_base64(size, seed, lengths):
    m = multipart("mixed", "=====long==",
                  MIMEText("One long line follows.\n", "plain", "us-ascii"),
                  attachment(noise(seed, size), "octet-stream", "long.bin"),
                  MIMEText("After the long part.\n", "plain", "us-ascii"))
    return rewrap_base64(flat(headers(m, "long base64")), lengths)


def soft_breaks():
    # French text with soft line breaks; one of them falls inside the two
    # bytes of an e with acute accent (=C3=\n=A9).
    cs = email.charset.Charset("utf-8")
    cs.body_encoding = email.charset.QP
    for pad in range(40, 80):
        body = ("Le plat du jour comprend le budget de la semaine. " +
                "x" * pad + "\u00e9t\u00e9 " + "Fin du texte, compr\u00e9hension assur\u00e9e.\n")
        part = MIMEText(body, "plain", cs)
        raw = flat(part)
        if b"=C3=\n=A9" in raw:
            break
    else:
        raise SystemExit("no split inside a character found")
    m = multipart("mixed", "=====qp==", part,
                  attachment(noise(6, 600), "octet-stream", "after-qp.bin"))
    return flat(headers(m, "soft breaks"))


def utf8_text():
    # Emoji and extension-B characters, also where a paragraph reaches its
    # size limit of 2048 characters (one 4-byte character every few units).
    lines = ["Thanks \U0001F642\U0001F44D", "\U00020BB7\u91ce\u5bb6 \U0001F600 caf\u00e9",
             "\U0010FFFF last plane"]
    lines.append(("ab\U0001F642" * 700))          # crosses the limit repeatedly
    lines.append("x" * 2047 + "\U0001F642" + "y")  # the pair straddles the limit
    lines.append("x" * 2048 + "\U00020BB7")        # the pair right after it
    return "\n".join(lines) + "\n"


def fixtures():
    """name -> bytes of every mail fixture."""
    return {
        "mailbox_five.mbox": mailbox_of_five(),
        "nested.eml": nested(),
        "three_levels.eml": three_levels(),
        "missing_inner_close.eml": missing_inner_close(),
        "base64_one_line.eml": long_base64(300000, 7, None),
        "base64_long_lines.eml": long_base64(30000, 8, list(range(1021, 1031))),
        "soft_breaks.eml": soft_breaks(),
    }


def messages(name, raw):
    if name.endswith(".mbox"):
        path = "/tmp/make_fixtures_%d.mbox" % os.getpid()
        with open(path, "wb") as f:
            f.write(raw)
        try:
            box = mailbox.mbox(path)
            return [box.get_message(k) for k in box.keys()]
        finally:
            os.unlink(path)
    return [email.message_from_bytes(raw, policy=POLICY)]


def expectations(name, raw):
    """The decoded parts Python's parser finds: (suffix, bytes) in order."""
    found = []
    counts = {"b64": 0, "qp": 0}
    for msg in messages(name, raw):
        for part in msg.walk():
            if part.is_multipart() or part.get_content_type() == "message/rfc822":
                continue
            cte = (part.get("Content-Transfer-Encoding") or "").lower()
            kind = {"base64": "b64", "quoted-printable": "qp"}.get(cte)
            if kind is None:
                continue
            found.append((f"{counts[kind]}.{kind}", part.get_payload(decode=True)))
            counts[kind] += 1
    return found


def expected_files():
    files = {}
    for name, raw in fixtures().items():
        files[name] = raw
        for suffix, data in expectations(name, raw):
            files[f"{name}.{suffix}"] = data
    t = utf8_text()
    files["utf8_supplementary.txt"] = t.encode("utf-8")
    files["utf8_supplementary.txt.utf16"] = t.replace("\n", "").encode("utf-16-le")
    return files


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "check"):
        raise SystemExit(__doc__)
    folder = sys.argv[2]
    files = expected_files()
    if sys.argv[1] == "write":
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        return
    committed = {n for n in os.listdir(folder) if not n.endswith(".py")}
    bad = sorted(committed ^ set(files))
    for name, data in files.items():
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                if f.read() != data:
                    bad.append(name)
    if bad:
        raise SystemExit("fixtures differ from what Python writes and reads: " + ", ".join(bad))
    print(f"{len(files)} fixture files match Python's email package")


if __name__ == "__main__":
    main()
