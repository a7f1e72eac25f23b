#!/usr/bin/python3
"""Compares vstext's reading of mail with Python's email package.

For every message: the From, Subject and Date that `vstext info --json`
gives against Python's decoded headers; every attachment Python finds (a
leaf part with a file name, Content-Disposition: attachment, or a type that
is not text) against `vstext attachments`, name and bytes, in order; and
the text (Python's get_content) of every text part shown inline (a text
part not marked as an attachment, named or not) against `vstext text`,
which must hold it.

  compare_with_python.py --vstext BIN generated     messages written here by
      Python's own MIME writer: every difference fails
  compare_with_python.py --vstext BIN --known FILE corpus DIR...  real mail
      nobody here wrote: every difference not listed in FILE fails; a listed
      one that no longer happens is noted
"""
import argparse
import email
import email.headerregistry
import email.message
import email.policy
import json
import mailbox
import os
import subprocess
import sys
import tempfile
from email.message import EmailMessage

TIMEOUT = 20  # seconds per vstext run: a hang is a failure


def run(vstext, args):
    done = subprocess.run([vstext] + args, capture_output=True, timeout=TIMEOUT)
    if done.returncode < 0:
        raise RuntimeError("vstext %s crashed (signal %d)" % (" ".join(args), -done.returncode))
    return done


def is_attachment(part):
    return (part.get_content_disposition() == "attachment" or bool(part.get_filename())
            or part.get_content_maintype() != "text")


def is_shown_as_text(part):
    """A text part mail programs show inline: its disposition is inline or
    absent, whether or not it has a file name."""
    return part.get_content_maintype() == "text" and part.get_content_disposition() != "attachment"


def leaves(part):
    """The parts that hold content, as Python walks them, but a delivery
    status whole: its blocks of fields are one text for people (RFC 3464),
    which Python holds as one message per block."""
    if part.get_content_type() == "message/delivery-status":
        yield part
    elif part.get_content_type() == "message/rfc822" and part.is_multipart():
        # A forwarded message: an attachment of its bytes, then its own parts.
        yield part
        for sub in part.get_payload():
            yield from leaves(sub)
    elif part.is_multipart():
        for sub in part.get_payload():
            yield from leaves(sub)
    else:
        yield part


# Header fields decoded and unfolded but not rewritten: Python's address and
# date classes would reformat From and Date.
POLICY = email.policy.default.clone(header_factory=email.headerregistry.HeaderRegistry(use_default_map=False))


def parse(data):
    """The message as Python reads it, and its header fields unrewritten."""
    return email.message_from_bytes(data, policy=email.policy.default), email.message_from_bytes(data, policy=POLICY)


def expected_of(parsed):
    """What Python finds: header fields, attachments, text parts."""
    message, unstructured = parsed
    fields = {}
    for name in ("from", "subject", "date"):
        try:
            value = unstructured[name]
            fields[name] = None if value is None else str(value)
        except (ValueError, TypeError, IndexError):
            pass  # a field Python cannot read: nothing to compare
    attachments, texts = [], []
    for part in leaves(message):
        if part.get_content_type() == "message/delivery-status":
            texts.append(None)  # its fields, which Python gives as header blocks
            continue
        if is_attachment(part):
            try:
                name = part.get_filename() or ""
            except (ValueError, TypeError, IndexError):
                name = None  # a name Python cannot read
            attachments.append((name, part.get_payload(0) if part.get_content_type() == "message/rfc822"
                                else part.get_payload(decode=True) or b""))
        if is_shown_as_text(part):
            try:
                texts.append(part.get_content())
            except (LookupError, UnicodeError):
                texts.append(None)  # a charset Python cannot read: no text to compare
    return fields, attachments, texts


def normalise(text):
    return "\n".join(line.rstrip() for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n")).strip("\n")


def compare_file(vstext, path, messages, work):
    """Differences between vstext's reading of path and Python's of messages."""
    problems = []
    info = run(vstext, ["info", "--json", path])
    if info.returncode != 0:
        return ["info failed: " + info.stderr.decode(errors="replace")]
    report = json.loads(info.stdout)
    ours = report.get("messages", [report])
    if len(ours) != len(messages):
        return ["%d messages, Python finds %d" % (len(ours), len(messages))]
    folder = os.path.join(work, "out")
    subprocess.run(["rm", "-rf", folder])
    written = run(vstext, ["attachments", "-o", folder, path])
    files = written.stdout.decode(errors="replace").splitlines()
    text = run(vstext, ["text", path])
    try:
        shown = normalise(text.stdout.decode("utf-8"))
    except UnicodeDecodeError:
        problems.append("text is not valid UTF-8")
        shown = ""
    next_file = 0
    for number, (mine, message) in enumerate(zip(ours, messages), 1):
        fields, attachments, texts = expected_of(message)
        where = "message %d: " % number if len(messages) > 1 else ""
        for name, value in fields.items():
            if mine.get(name) != value:
                problems.append("%s%s %r, Python %r" % (where, name, mine.get(name), value))
        found = [a for a in mine["attachments"] if a["contentType"]]
        blocks = len(mine["attachments"]) - len(found)
        names = [a["name"] for a in found]
        if [n if e is not None else None for n, (e, _) in zip(names, attachments)] != [e for e, _ in attachments] or len(names) != len(attachments):
            problems.append("%sattachments %r, Python %r" % (where, [a["name"] for a in found],
                                                              [name for name, _ in attachments]))
        else:
            for a, (name, data) in zip(found, attachments):
                index = next_file + a["index"] - 1
                if index >= len(files):
                    problems.append("%sattachment %r not written" % (where, name))
                    continue
                with open(files[index], "rb") as f:
                    got = f.read()
                if isinstance(data, email.message.Message):
                    # A message's bytes stand as they are in the file, which
                    # Python does not keep: read, they are the message it holds.
                    same = email.message_from_bytes(got, policy=email.policy.default).as_bytes() == data.as_bytes()
                    if not same:
                        problems.append("%sattachment %r: not the message Python reads" % (where, name))
                elif got != data:
                    problems.append("%sattachment %r: %d bytes differ from Python's %d" %
                                    (where, name, len(got), len(data)))
        next_file += len(found) + blocks
        if len(mine["textParts"]) != len(texts):
            problems.append("%s%d text parts, Python %d" % (where, len(mine["textParts"]), len(texts)))
        for t in texts:
            # Text Python could only read with replacement characters (no or
            # a wrong charset) is no reading to hold vstext to.
            if t is not None and "\ufffd" not in t and normalise(t) and normalise(t) not in shown:
                problems.append("%stext part not shown as Python reads it: %r" % (where, normalise(t)[:80]))
    return problems


# ---- messages from Python's MIME writer ----

SAMPLES = {
    "utf-8": "Grüße aus Köln — “quoted” €5\nZweite Zeile: ÄÖÜ äöü ß\n",
    "iso-8859-1": "Café crème à la française, naïve façade\n",
    "iso-8859-2": "Zażółć gęślą jaźń, Příliš žluťoučký kůň\n",
    "iso-8859-15": "Le cœur de l'œuvre coûte 5 €\n",
    "windows-1251": "Съешь же ещё этих мягких французских булок\n",
    "koi8-r": "Широкая электрификация южных губерний\n",
    "shift_jis": "日本語のテキストです。カタカナ、ひらがな\n",
    "iso-2022-jp": "日本語のメールです。よろしく\nお願いします\n",
    "gb2312": "中文电子邮件的正文内容\n",
    "big5": "繁體中文的電子郵件內容\n",
    "euc-kr": "한국어 전자 우편 본문입니다\n",
}


def generated_messages():
    """(file name, bytes) of each message."""
    out = []
    for charset, sample in SAMPLES.items():
        for cte in ("8bit", "quoted-printable", "base64"):
            if charset == "iso-2022-jp" and cte == "8bit":
                cte = "7bit"
            m = EmailMessage()
            m["From"] = "Jürgen Müller <j@example.de>"
            m["To"] = "Ann <ann@example.org>"
            m["Subject"] = "%s in %s: %s" % (charset, cte, sample.split("\n")[0][:20])
            m["Date"] = "Mon, 01 Jan 2024 10:00:00 +0000"
            m.set_content(sample, charset=charset, cte=cte)
            m.add_attachment(sample.encode(charset), maintype="text", subtype="plain",
                             filename="Präsentation %s.txt" % charset)
            out.append(("%s-%s.eml" % (charset, cte), m.as_bytes()))
    m = EmailMessage()
    m["From"] = "=?iso-8859-1?q?Andr=E9?= <andre@example.fr>"
    m["Subject"] = "Names and encodings of attachments"
    m.set_content("See the files.\n")
    m.add_attachment(b"plain notes\nline two\n", maintype="text", subtype="plain", filename="notes.txt", cte="7bit")
    m.add_attachment("a;b\nü;ß\n".encode("utf-8"), maintype="text", subtype="csv", filename="table.csv",
                     cte="quoted-printable")
    m.add_attachment(bytes(range(256)) * 4, maintype="application", subtype="octet-stream",
                     filename="Übersicht Büro Plan.bin")
    m.add_attachment(b"-----BEGIN PGP SIGNATURE-----\nabc\n-----END PGP SIGNATURE-----\n",
                     maintype="application", subtype="pgp-signature", filename="signature.asc", cte="7bit")
    raw = m.as_bytes()
    # A name in RFC 2047 words inside quotes, as many mail programs write it.
    raw = raw.replace(b'filename="notes.txt"', b'filename="=?iso-8859-1?Q?B=FCro_notes=2Etxt?="')
    out.append(("names.eml", raw))
    inner = EmailMessage()
    inner["From"] = "inner@example.org"
    inner["Subject"] = "forwarded"
    inner.set_content("The forwarded text.\n")
    inner.add_attachment(b"inner data" * 50, maintype="application", subtype="octet-stream", filename="inner.bin")
    outer = EmailMessage()
    outer["From"] = "outer@example.org"
    outer["Subject"] = "=?utf-8?b?V2VpdGVyZ2VsZWl0ZXQ6?= =?utf-8?q?_f=C3=BCr_dich?="
    outer.set_content("Below a forwarded message.\n")
    outer.add_attachment(inner)
    out.append(("forward.eml", outer.as_bytes()))
    return out


def generated_mailbox(folder):
    path = os.path.join(folder, "box.mbox")
    box = mailbox.mbox(path)
    for i in range(40):
        m = EmailMessage()
        m["From"] = "sender%d@example.org" % i
        m["Subject"] = "=?utf-8?q?Nachricht_Nr=2E_%d_=C3=BCber_Stra=C3=9Fen?=" % i
        m["Date"] = "Tue, 02 Jan 2024 10:%02d:00 +0000" % (i % 60)
        m.set_content("Body %d\nFrom the start of a line\nStraße %d\n" % (i, i), charset="utf-8",
                      cte="quoted-printable" if i % 2 else "8bit")
        if i % 3 == 0:
            m.add_attachment(("file %d\n" % i).encode() * 20, maintype="application", subtype="octet-stream",
                             filename="file-%d.dat" % i)
        box.add(m)
    box.close()
    return path


def compare_with_munpack(vstext, path, work):
    """Differences between the attachments vstext writes and those munpack
    writes (munpack writes every part; each of ours must be one of them)."""
    unpacked = os.path.join(work, "munpack")
    subprocess.run(["rm", "-rf", unpacked])
    os.makedirs(unpacked)
    done = subprocess.run(["munpack", "-q", "-t", os.path.abspath(path)], cwd=unpacked, capture_output=True,
                          timeout=TIMEOUT)
    if done.returncode != 0:
        return ["munpack failed: " + done.stderr.decode(errors="replace")]
    theirs = []
    for name in sorted(os.listdir(unpacked)):
        with open(os.path.join(unpacked, name), "rb") as f:
            theirs.append(f.read())
    folder = os.path.join(work, "ours")
    subprocess.run(["rm", "-rf", folder])
    written = run(vstext, ["attachments", "-o", folder, path]).stdout.decode(errors="replace").splitlines()
    report = json.loads(run(vstext, ["info", "--json", path]).stdout)
    listed = [a for m in report.get("messages", [report]) for a in m["attachments"]]
    problems = []
    for target, attachment in zip(written, listed):
        # munpack writes a forwarded message's parts, not the message.
        if attachment["contentType"] == "message/rfc822" and attachment["encoding"] in ("7bit", "8bit", "binary"):
            continue
        with open(target, "rb") as f:
            data = f.read()
        if data not in theirs:
            problems.append("attachment %s: munpack writes no part with these %d bytes" %
                            (os.path.basename(target), len(data)))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vstext", required=True)
    parser.add_argument("--known", help="known differences of the corpus, one 'file: difference' a line")
    parser.add_argument("mode", choices=["generated", "corpus"])
    parser.add_argument("dirs", nargs="*")
    args = parser.parse_args()
    failures = []
    matched = checked = 0
    with tempfile.TemporaryDirectory() as work:
        cases = []
        if args.mode == "generated":
            for name, data in generated_messages():
                path = os.path.join(work, name)
                with open(path, "wb") as f:
                    f.write(data)
                cases.append((name, path, [parse(data)]))
            box = generated_mailbox(work)
            cases.append(("box.mbox", box, [parse(m.as_bytes())
                                            for m in mailbox.mbox(box)]))
        else:
            for folder in args.dirs:
                for root, _, names in os.walk(folder):
                    for name in sorted(names):
                        if not (name.startswith("msg_") or name.endswith(".raw")):
                            continue  # the images and sounds beside the messages
                        path = os.path.join(root, name)
                        with open(path, "rb") as f:
                            data = f.read()
                        label = os.path.relpath(path, os.path.dirname(folder.rstrip("/")))
                        cases.append((label, path, [parse(data)]))
        known = set()
        if args.known:
            with open(args.known, encoding="utf-8") as f:
                known = {line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")}
        seen_known = set()
        for label, path, messages in sorted(cases):
            checked += 1
            try:
                problems = compare_file(args.vstext, path, messages, work)
                if args.mode == "generated" and len(messages) == 1:
                    problems += ["munpack: " + p for p in compare_with_munpack(args.vstext, path, work)]
            except (RuntimeError, subprocess.TimeoutExpired, json.JSONDecodeError) as e:
                problems = ["fatal: %s" % e]
            lines = ["%s: %s" % (label, p) for p in problems]
            unexpected = [line for line in lines if line not in known]
            seen_known.update(line for line in lines if line in known)
            if not problems:
                matched += 1
            failures.extend(unexpected)
        for line in sorted(known - seen_known):
            print("NOTE no longer differs (remove it from the known list): " + line)
    print("%d of %d files agree with Python's email package in every field, part and attachment%s" %
          (matched, checked, " (and munpack in every attachment)" if args.mode == "generated" else ""))
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
