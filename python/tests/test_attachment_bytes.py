"""Every attachment comes out as the bytes Python's email package decodes
(Message.get_payload(decode=True); binascii for uuencoded and xxencoded
blocks), whatever its transfer encoding, on every path: the file `vstext
attachments` writes, the digest and the file of `vstext extract`, the size
`vstext info` gives and vs_text's Attachment.data.  A file carried in
Outlook's winmail.dat (TNEF) is the file as it was attached.  The mails are written
by Python's email package where it can write them, by hand where it cannot
(a lone CR, NUL bytes), each with LF and with CRLF line ends."""
import binascii
import email
import email.policy
import hashlib
import json
import os
import struct
import subprocess
from email.message import EmailMessage

import pytest

import vs_text

BINARY = b"A\0B\rC\r\nD\n" + bytes(range(256)) + b"\r\r\n-- not a delimiter\n\xff"
TEXT_WITH_TABS = "a\tb \t\nline\ttwo\t\n=3D caf\u00e9\n\ttab first\n"


def python_mail(add, nl):
    """A mail of Python's writer with one attachment, which add() puts in."""
    msg = EmailMessage()
    msg["From"] = "Ann <ann@example.org>"
    msg["Subject"] = "one attachment"
    msg.set_content("See the attachment.\n")
    add(msg)
    return msg.as_bytes(policy=email.policy.default.clone(linesep=nl.decode()))


def raw_part_mail(cte, payload, nl, closed=True):
    """A mail written by hand: a text part, then the attachment's bytes as
    they stand, then the closing delimiter (or none: the mail ends)."""
    head = (b"From: Ann <ann@example.org>\nMIME-Version: 1.0\n"
            b"Content-Type: multipart/mixed; boundary=\"b-1\"\n\n--b-1\nContent-Type: text/plain\n\nSee it.\n"
            b"--b-1\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
            b"Content-Transfer-Encoding: " + cte + b"\nContent-Disposition: attachment; filename=\"data.bin\"\n\n")
    return head.replace(b"\n", nl) + payload + (nl + b"--b-1--" + nl if closed else nl)


XX_ALPHABET = b"+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
UU_ALPHABET = bytes(range(0x20, 0x60))


def block_mail(kind, data, nl):
    """A plain mail whose body holds a uuencoded or xxencoded block, encoded
    with binascii (xx: binascii's lines with the characters of xx)."""
    lines = [binascii.b2a_uu(data[i:i + 45], backtick=True).rstrip(b"\n") for i in range(0, len(data), 45)]
    end = b"`" if kind == "uuencode" else b"+"
    if kind == "xxencode":
        table = bytes.maketrans(UU_ALPHABET + b"`", XX_ALPHABET + b"+")
        lines = [line.translate(table) for line in lines]
    text = (b"From: Ann <ann@example.org>\nSubject: a block\n\nThe file:\n\nbegin 644 data.bin\n" +
            b"".join(line + b"\n" for line in lines) + end + b"\nend\n\nBye.\n")
    return text.replace(b"\n", nl)


def tnef_stream(name, data):
    """A TNEF stream of one attached file: the signature and key, then each
    attribute's level, id, length, data and checksum (the sum of its bytes)."""
    def attribute(level, ident, value):
        return struct.pack("<BII", level, ident, len(value)) + value + struct.pack("<H", sum(value) & 0xFFFF)
    return (struct.pack("<IH", 0x223E9F78, 1) + attribute(1, 0x00089006, struct.pack("<I", 0x10000)) +
            attribute(2, 0x00069002, struct.pack("<HIII", 1, 0xFFFFFFFF, 0xFFFFFFFF, 0)) +
            attribute(2, 0x00018010, name + b"\0") + attribute(2, 0x0006800F, data))


CASES = {
    "7bit": lambda nl: raw_part_mail(b"7bit", b"plain line" + nl + b"  trailing space  " + nl + b"\ttab" + nl +
                                     b"last line", nl),
    "8bit": lambda nl: raw_part_mail(b"8bit", bytes(range(0x80, 0x100)) + nl + b"caf\xe9 cr\xe8me" + nl, nl),
    "binary with NUL and lone CR": lambda nl: raw_part_mail(b"binary", BINARY, nl),
    "8bit without its closing delimiter": lambda nl: raw_part_mail(b"8bit", b"last part" + nl + b"ends", nl,
                                                                   closed=False),
    "quoted-printable text with tabs": lambda nl: python_mail(
        lambda m: m.add_attachment(TEXT_WITH_TABS, subtype="plain", cte="quoted-printable", filename="tabs.txt"), nl),
    "quoted-printable binary": lambda nl: python_mail(
        lambda m: m.add_attachment(bytes(range(256)) * 3, maintype="application", subtype="octet-stream",
                                   cte="quoted-printable", filename="data.bin"), nl),
    "base64": lambda nl: python_mail(
        lambda m: m.add_attachment(BINARY * 20, maintype="application", subtype="octet-stream", filename="data.bin"),
        nl),
    "uuencode": lambda nl: block_mail("uuencode", BINARY * 3, nl),
    "xxencode": lambda nl: block_mail("xxencode", BINARY * 3, nl),
    "a file in winmail.dat": lambda nl: python_mail(
        lambda m: m.add_attachment(tnef_stream(b"data.bin", BINARY * 5), maintype="application", subtype="ms-tnef",
                                   filename="winmail.dat"), nl),
}


def expected_bytes(label, mail):
    if label in ("uuencode", "xxencode"):
        return BINARY * 3
    if label == "a file in winmail.dat":
        return BINARY * 5
    parts = [p for p in email.message_from_bytes(mail).walk() if p.get_filename()]
    assert len(parts) == 1
    return parts[0].get_payload(decode=True)


def vstext(*args, cwd):
    run = subprocess.run([os.environ["VSTEXT"], *args], cwd=cwd, capture_output=True, check=False)
    assert run.returncode == 0, run.stderr.decode(errors="replace")
    return run.stdout


def through_attachments(mail_path, work):
    written = vstext("attachments", "-o", "out", str(mail_path), cwd=work).decode().splitlines()
    assert len(written) == 1
    return (work / written[0]).read_bytes()


def through_extract(mail_path, work):
    out = vstext("extract", "--no-progress", "--depth", "0", "--attachments", "att", str(mail_path), cwd=work)
    (record,) = [json.loads(line) for line in out.splitlines()]
    (attachment,) = record["attachments"]
    data = (work / attachment["written"]).read_bytes()
    assert (attachment["size"], attachment["sha256"]) == (len(data), hashlib.sha256(data).hexdigest())
    return data


def through_module(mail_path, work):
    (attachment,) = vs_text.extract(mail_path).attachments
    from_bytes = vs_text.extract(mail_path.read_bytes()).attachments[0].data
    assert from_bytes == attachment.data
    assert (attachment.size, attachment.sha256) == (len(attachment.data), hashlib.sha256(attachment.data).hexdigest())
    return attachment.data


def info_size(mail_path, work):
    report = json.loads(vstext("info", "--json", str(mail_path), cwd=work))
    (attachment,) = report["attachments"]
    return attachment["size"]


PATHS = {"attachments": through_attachments, "extract": through_extract, "module": through_module}


@pytest.mark.parametrize("line_end", ["LF", "CRLF"])
@pytest.mark.parametrize("label", list(CASES))
def test_every_path_gives_the_bytes_python_decodes(tmp_path, label, line_end):
    mail = CASES[label](b"\n" if line_end == "LF" else b"\r\n")
    path = tmp_path / "mail.eml"
    path.write_bytes(mail)
    expected = expected_bytes(label, mail)
    for name, read in PATHS.items():
        work = tmp_path / name
        work.mkdir()
        got = read(path, work)
        assert got == expected, f"{name}: {len(got)} bytes, Python's {len(expected)}"
    assert info_size(path, tmp_path) == len(expected)
