"""vs_text.extract and vs_text.iter_extract against vstext extract and
against Python's own email, mailbox and hashlib."""
import email
import email.policy
import hashlib
import os
import subprocess
import sys
import threading
import time

import pytest

import vs_text
from conftest import mail_with_attachments, vstext_records


def test_extract_plain_file(tmp_path):
    path = tmp_path / "hello.txt"
    path.write_bytes(b"Hello,\n\tworld.\n")
    doc = vs_text.extract(path, type="4004")
    assert (doc.id, doc.path, doc.text) == (str(path), str(path), "Hello,\n\tworld.\n")
    assert (doc.type, doc.type_id, doc.type_reason, doc.charset) == ("ASCII 8 bit", 4004, "given with --type", "IBM437")
    assert doc.range == (0, 15)
    no_addresses = {k: [] for k in ("from", "sender", "reply_to", "to", "cc", "bcc")}
    assert doc.fields == {"from": None, "subject": None, "date": None, "date_iso": None, "datetime": None,
                          "addresses": no_addresses, "message_id": None, "in_reply_to": [], "references": [],
                          "headers": []}
    assert doc.body is None
    assert doc.attachments == [] and doc.messages == [] and doc.limit is None


def test_extract_mail_bytes_with_lazy_attachments():
    binary = bytes(range(256)) * 5
    notes = "Notes: café.\n".encode("utf-8")
    raw = mail_with_attachments("Quarterly report", "Hello Bob.\n",
                                [("data.bin", binary, "application", "octet-stream"),
                                 ("notes.txt", notes, "text", "plain")])
    doc = vs_text.extract(raw)
    parsed = email.message_from_bytes(raw, policy=email.policy.default)
    assert doc.path == "<bytes>" and doc.id == "<bytes>"
    assert doc.type == "Text Mail"
    addresses = {key: [{"name": a.display_name or None, "address": a.addr_spec} for a in parsed[name].addresses]
                 if parsed[name] else [] for key, name in
                 (("from", "From"), ("sender", "Sender"), ("reply_to", "Reply-To"), ("to", "To"), ("cc", "Cc"),
                  ("bcc", "Bcc"))}
    assert doc.fields == {"from": parsed["From"], "subject": parsed["Subject"], "date": parsed["Date"],
                          "date_iso": parsed["Date"].datetime.isoformat(), "datetime": parsed["Date"].datetime,
                          "addresses": addresses, "message_id": None, "in_reply_to": [], "references": [],
                          "headers": [(name, str(value)) for name, value in parsed.items()]}
    assert doc.body == parsed.get_body(("plain",)).get_content() + "[attachment: data.bin]\n[attachment: notes.txt]\n"
    assert "Hello Bob." in doc.text and "[attachment: data.bin]" in doc.text
    expected = [(p.get_filename(), p.get_payload(decode=True)) for p in parsed.iter_attachments()]
    assert [(a.name, a.data) for a in doc.attachments] == expected
    assert [(a.index, a.size, a.sha256, a.encoding, a.error) for a in doc.attachments] == [
        (1, len(binary), hashlib.sha256(binary).hexdigest(), "base64", None),
        (2, len(notes), hashlib.sha256(notes).hexdigest(), "base64", None)]
    assert [(a.content_type, a.content_id, a.disposition) for a in doc.attachments] == [
        (p.get_content_type(), p["Content-ID"], p.get_content_disposition()) for p in parsed.iter_attachments()]
    # The text attachment is also read as a document of its own.
    assert [(d.id, d.text) for d in doc.documents] == [("<bytes>!2", "Notes: café.\n")]


def test_extract_mailbox_gives_its_messages(corpus):
    import mailbox
    root, _, _ = corpus
    doc = vs_text.extract(root / "box.mbox")
    assert doc.type == "mailbox"
    reference = list(mailbox.mbox(str(root / "box.mbox")))
    assert [m.fields["subject"] for m in doc.messages] == [m["Subject"] for m in reference]
    assert [m.fields["from"] for m in doc.messages] == [m["From"] for m in reference]
    assert all(m.id.startswith(str(root / "box.mbox") + "#") for m in doc.messages)
    assert [m.text.endswith(f"Body of message {i}.\n") for i, m in enumerate(doc.messages)] == [True] * 3


@pytest.mark.parametrize("given", [4004, "4004", "ASCII 8 bit", "ascii 8 BIT"])
def test_type_by_id_or_name(given):
    doc = vs_text.extract(b"From: a@example.org\n\nnot read as mail\n", type=given)
    assert (doc.type, doc.type_id, doc.type_reason, doc.text) == (
        "ASCII 8 bit", 4004, "given with --type", "From: a@example.org\n\nnot read as mail\n")


def test_charset_reads_the_bytes_in_that_set(tmp_path):
    raw = bytes(range(0xC1, 0xD2)) + b" \xd3\xd4\n"
    for type in ("auto", "ANSI 8 bit"):
        doc = vs_text.extract(raw, type=type, charset="ISO-8859-7")
        assert (doc.text, doc.type, doc.type_reason) == (raw.decode("iso-8859-7"), "ANSI 8 bit", "given with --charset")
    (tmp_path / "greek.txt").write_bytes(raw)
    (record,) = vs_text.iter_extract(tmp_path / "greek.txt", charset="ISO-8859-7")
    assert record["text"] == raw.decode("iso-8859-7")


def assert_same(got, expected, where="record"):
    """Exact equality, stricter than ==: the same type at every level (no
    True for 1, no tuple for a list), the keys of each dict in the same
    order, and each str in CPython's own form (a str made in a wider form
    than its characters need compares unequal)."""
    assert type(got) is type(expected), f"{where}: {got!r} against {expected!r}"
    if isinstance(expected, dict):
        assert list(got) == list(expected), f"{where}: keys"
        for key in expected:
            assert_same(got[key], expected[key], f"{where}.{key}")
    elif isinstance(expected, list):
        assert len(got) == len(expected), f"{where}: length"
        for i, (g, e) in enumerate(zip(got, expected)):
            assert_same(g, e, f"{where}[{i}]")
    else:
        assert got == expected, f"{where}: {got!r} against {expected!r}"


def assert_same_records(paths, args, **options):
    """iter_extract's dicts are json.loads of vstext extract's lines, exactly."""
    expected, _ = vstext_records([*args, *map(str, paths)])
    got = list(vs_text.iter_extract(paths, **options))
    assert len(got) == len(expected)
    for g, e in zip(got, expected):
        assert_same(g, e, e["id"])
    return expected


def test_iter_extract_equals_vstext_extract(corpus):
    root, manifest, names = corpus
    expected, code = vstext_records(["--manifest", str(manifest), "--jobs", "2"])
    assert code == 1  # the missing file
    for jobs in (1, 4):
        got = list(vs_text.iter_extract(names, jobs=jobs))
        assert len(got) == len(expected)
        for g, e in zip(got, expected):
            assert_same(g, e, e["id"])
    folder = assert_same_records([root], [])
    assert [r["id"] for r in folder] == [
        str(root / "box.mbox") + "#" + r["id"].split("#")[1] for r in folder[:3]] + [
        str(root / "broken.bin"), str(root / "plain.txt"), str(root / "sub" / "mail.eml"),
        str(root / "sub" / "mail.eml") + "!2"]


def record_kinds(root):
    """A tree of every kind of record: texts whose strs take each of
    CPython's widths, with controls, quotes, backslashes and a text long
    enough to be spooled to a file; a name that is not UTF-8; mails with
    addresses, ids and header fields, attachments and a text attachment
    read as a document, and a header field cut short; binary data; and a
    file that is missing.  Returns the paths to read."""
    from test_mail_fields import CASES
    root.mkdir()
    texts = {
        "ascii.txt": b'a "quote", a back\\slash, \\uFFFD and \\n as they stand\n\ttab\r\n',
        "latin1.txt": "café crème, ÿ at most\n".encode(),
        "bmp.txt": "€5 and “quotes”\n".encode(),
        "astral.txt": "an emoji 😀 beyond U+FFFF\n".encode(),
        "controls.txt": b"bell \x07, escape \x1b, delete \x7f, form feed \x0c, NUL \x00.\n",
        "spooled.txt": "a line of text, café\n".encode() * 300000,  # past the spool's memory
        "empty.txt": b"",
    }
    for name, data in texts.items():
        (root / name).write_bytes(data)
    with open(os.path.join(os.fsencode(root), b"name \xff\xfe.txt"), "wb") as f:
        f.write(b"A file whose name is no UTF-8.\n")
    for i, header in enumerate(CASES.values()):
        (root / f"fields{i}.eml").write_bytes(
            (header + "MIME-Version: 1.0\nContent-Type: text/plain\n\nBody.\n").encode())
    (root / "attached.eml").write_bytes(mail_with_attachments(
        "Files", "See the files.\n",
        [("data.bin", bytes(range(256)) * 4, "application", "octet-stream"),
         ("notes.txt", "Notes, café.\n".encode(), "text", "plain")]))
    (root / "long.eml").write_bytes(b"From: a@example.org\nSubject: " + b"x" * (1024 * 1024 + 10) +
                                    b"\n\nBody.\n")
    (root / "program").write_bytes(b"\x7fELF\x02\x01\x01" + bytes(range(256)) * 8)
    return [root, root / "missing.txt"]


# vstext extract's options and iter_extract's for the same run, and what
# shows that the run did what it is for.
RUNS = {
    "defaults": ([], {}, lambda records: {kind(r) for r in records} == {"text", "skipped", "error"} and
                 any(r.get("parent") for r in records) and any(r.get("cut") for r in records) and
                 any(r.get("attachments") for r in records)),
    "one job": (["--jobs", "1"], {"jobs": 1}, lambda records: True),
    "a size limit": (["--max-size", "1K"], {"max_size": 1024},
                     lambda records: any(r.get("limit") == "max-size" for r in records)),
    "no documents of attachments": (["--depth", "0"], {"depth": 0},
                                    lambda records: not any(r.get("parent") for r in records)),
    "a character set named to the host kit": (
        ["--charset", "ISO-8859-7"], {"charset": "ISO-8859-7"},
        lambda records: any(r.get("charSet", {}).get("readByHostKit") for r in records)),
    "texts and attachments written into folders": (
        ["--text-dir", "{out}/texts", "--attachments", "{out}/files"],
        {"text_dir": "{out}/texts", "attachments": "{out}/files"},
        lambda records: "text" not in {kind(r) for r in records} and
        any(a.get("written") for r in records for a in r.get("attachments", []))),
}


def kind(record):
    return next((k for k in ("skipped", "error", "textFile", "text") if k in record), None)


@pytest.mark.parametrize("run", RUNS)
def test_iter_extract_gives_exactly_the_json_of_vstext_extract(tmp_path, run):
    paths = record_kinds(tmp_path / "tree")
    args, options, shown = RUNS[run]
    out = tmp_path / "out"
    args = [a.format(out=out) for a in args]
    options = {k: v.format(out=out) if isinstance(v, str) else v for k, v in options.items()}
    assert shown(assert_same_records(paths, args, **options))


def test_extract_gives_the_text_of_the_records(tmp_path):
    root, _ = record_kinds(tmp_path / "tree")
    records, _ = vstext_records([str(root)])
    texts = [r for r in records if r["depth"] == 0 and "text" in r and os.path.exists(r["path"])]
    assert len(texts) == 17  # all but the one whose name is no UTF-8, and the binary data
    for r in texts:
        assert_same(vs_text.extract(r["path"]).text, r["text"], r["id"])


def test_iter_extract_stops_early_without_harm(corpus):
    root, _, names = corpus
    stream = vs_text.iter_extract(names * 50, jobs=3)
    first = next(stream)
    assert first["id"] == names[0]
    del stream  # the run stops; nothing hangs


def test_gil_is_released_while_the_filter_reads(tmp_path):
    path = tmp_path / "big.txt"
    path.write_bytes(b"x" * 99 + b"\n" * 1 + (b"y" * 99 + b"\n") * 400000)
    ticks = []
    done = threading.Event()

    def read():
        vs_text.extract(path, type="4004")
        done.set()

    worker = threading.Thread(target=read)
    start = time.monotonic()
    worker.start()
    while not done.is_set():
        ticks.append(time.monotonic())
        time.sleep(0.001)
    worker.join()
    took = time.monotonic() - start
    gaps = [b - a for a, b in zip(ticks, ticks[1:])]
    assert took > 0.05, "the read was too short to tell"
    assert max(gaps) < took / 2


def test_a_device_is_copied_no_further_than_the_size_limit():
    """As `vstext extract --max-size 1K /dev/zero`: the copy of an endless
    stream stops at the limit, and the document says it was cut there.  Run
    in a child so that a copy that does not stop fails in bounded time."""
    child = ("import vs_text; d = vs_text.extract('/dev/zero', max_size=1024, type=4005); "
             "print(d.limit, d.range, repr(d.text))")
    done = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, timeout=60,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0, done.stderr
    assert done.stdout == "max-size (0, 1024) ''\n"
    expected, _ = vstext_records(["--max-size", "1K", "--type", "4005", "/dev/zero"])
    assert (expected[0]["limit"], expected[0]["range"]) == ("max-size", [0, 1024])
