"""The files the installed vstext writes: extract's attachment store (files
named by their content, written once, also across --resume), the folders
of -o, --attachments and --text-dir made when missing, the names of unnamed
parts and of names longer than a file name may be, the range a record gives
under --max-size, and the failures named on standard error.  The mails are
written with Python's email package."""
import hashlib
import json
import os
import re
from email.message import EmailMessage

import pytest

PDF = b"%PDF-1.4\n" + bytes(range(256)) * 4
PNG = b"\x89PNG\r\n\x1a\n" + b"\x00\x01\x02" * 100
SUMMARY = re.compile(r"vstext: \d+ documents, \d+ attachments, \d+ failed, \d+ bytes( \(.*\))?, [\d.]+ s\n")


def sha(data):
    return hashlib.sha256(data).hexdigest()


def mail(subject, *attachments):
    """A mail with a text body and these (bytes, type, file name or None) attachments."""
    message = EmailMessage()
    message["From"] = "ann@example.org"
    message["Subject"] = subject
    message.set_content("see the files\n")
    for data, content_type, name in attachments:
        maintype, subtype = content_type.split("/")
        message.add_attachment(data, maintype=maintype, subtype=subtype, filename=name)
    return message.as_bytes()


def mailbox(*mails):
    return b"".join(b"From ann@example.org Thu Jan  1 00:00:00 2026\n" + m + b"\n" for m in mails)


def records(path):
    return [json.loads(line) for line in path.read_text().splitlines()]


def stored(folder):
    """The files of folder: name -> (bytes, inode, modification time)."""
    return {p.name: (p.read_bytes(), p.stat().st_ino, p.stat().st_mtime_ns) for p in folder.iterdir()}


def test_the_store_writes_each_content_once_and_a_resumed_run_keeps_it(run, tmp_path):
    # Four mails, the same PDF under three names (one in upper case), and an
    # unnamed PNG part: two files.
    (tmp_path / "box").write_bytes(mailbox(
        mail("one", (PDF, "application/pdf", "q1.pdf")),
        mail("two", (PDF, "application/pdf", "copy.PDF"), (PNG, "image/png", None)),
        mail("three"),
        mail("four", (PDF, "application/pdf", "q1.pdf"))))
    args = ("extract", "box", "-o", "new/sub/records.jsonl", "--attachments", "store/att", "--jobs", "2")
    first = run(*args, cwd=tmp_path)
    assert first.returncode == 0, first.stderr
    assert SUMMARY.fullmatch(first.stderr.decode())
    pdf, png = f"store/att/{sha(PDF)}.pdf", f"store/att/{sha(PNG)}.png"
    files = stored(tmp_path / "store/att")
    assert {name: data for name, (data, _, _) in files.items()} == {pdf[10:]: PDF, png[10:]: PNG}
    done = records(tmp_path / "new/sub/records.jsonl")
    assert [[(a["name"], a["sha256"], a["written"]) for a in r["attachments"]] for r in done] == [
        [("q1.pdf", sha(PDF), pdf)],
        [("copy.PDF", sha(PDF), pdf), ("", sha(PNG), png)],
        [],
        [("q1.pdf", sha(PDF), pdf)]]

    # Cut back to two records, as a killed run may leave them: the second
    # (its attachments' records may not all be there) and the rest are read
    # again, their records the same, the stored files untouched.
    out = tmp_path / "new/sub/records.jsonl"
    whole = out.read_bytes()
    out.write_bytes(b"".join(whole.splitlines(keepends=True)[:2]))
    resumed = run(*args, "--resume", cwd=tmp_path)
    assert resumed.returncode == 0, resumed.stderr
    assert re.fullmatch(r"vstext: 3 documents, .*\n", resumed.stderr.decode())
    assert out.read_bytes() == whole
    assert stored(tmp_path / "store/att") == files


def test_missing_folders_of_the_text_files_are_made(run, tmp_path):
    (tmp_path / "a.txt").write_text("hello\n")
    done = run("extract", "a.txt", "--text-dir", "t/u", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    (record,) = [json.loads(line) for line in done.stdout.splitlines()]
    assert (tmp_path / record["textFile"]).read_text() == "hello\n"
    assert os.path.dirname(record["textFile"]) == "t/u"


def test_unnamed_and_overlong_names_become_file_names(run, tmp_path):
    long_name = "\u00e4" * 150 + ".pdf"  # 304 bytes of UTF-8
    short_name = "\u00e4" * 125 + ".pdf"  # 254 bytes: a 255th would split a character
    (tmp_path / "m.eml").write_bytes(mail("files", (PNG, "image/png", None), (PDF, "application/pdf", long_name),
                                          (PDF, "application/octet-stream", None)))
    done = run("attachments", "-o", "new/sub", "m.eml", cwd=tmp_path)
    assert (done.returncode, done.stdout.decode()) == (0, f"new/sub/part-1.png\nnew/sub/{short_name}\nnew/sub/part-3.bin\n")
    # The unnamed parts are named quietly; the shortened name is said.
    assert done.stderr.decode() == (f"vstext: attachment 2: name '{long_name}' is not a plain file name; "
                                    f"saved as '{short_name}'\n")
    assert [(tmp_path / "new/sub" / n).read_bytes() for n in ("part-1.png", short_name, "part-3.bin")] == [PNG, PDF, PDF]

    extracted = run("extract", "m.eml", "--attachments", "att", cwd=tmp_path)
    assert extracted.returncode == 0, extracted.stderr
    (record,) = [json.loads(line) for line in extracted.stdout.splitlines()]
    # The extension is part of the name: the same bytes as a part of an
    # unknown kind are a file of their own.
    assert [(a["name"], a["written"]) for a in record["attachments"]] == [
        ("", f"att/{sha(PNG)}.png"), (long_name, f"att/{sha(PDF)}.pdf"), ("", f"att/{sha(PDF)}.bin")]
    assert sorted(os.listdir(tmp_path / "att")) == sorted([f"{sha(PNG)}.png", f"{sha(PDF)}.pdf", f"{sha(PDF)}.bin"])


def test_a_record_cut_by_max_size_gives_the_range_read(run, tmp_path):
    (tmp_path / "big.txt").write_bytes(b"line of text\n" * 1000)
    box = mailbox(mail("one"), mail("big " + "x" * 2000))
    (tmp_path / "box").write_bytes(box)
    second = box.index(b"From ann", 1)
    start = box.index(b"\n", second) + 1
    done = run("extract", "big.txt", "box", "--max-size", "1K", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    got = [(r["id"], r["range"], r["limit"]) for r in (json.loads(line) for line in done.stdout.splitlines())]
    first_end = box.index(b"\n", 0) + 1
    assert got == [("big.txt", [0, 1024], "max-size"),
                   ("box#0", [first_end, second - 1], None),
                   (f"box#{second}", [start, start + 1024], "max-size")]


@pytest.mark.parametrize("missing,lines", [
    (1, ["vstext: cannot read 'missing-1.txt': No such file or directory\n"]),
    (23, [f"vstext: cannot read 'missing-{n}.txt': No such file or directory\n" for n in range(1, 21)]
     + ["vstext: and 3 more failed (their records in 'out.jsonl' say why)\n"]),
])
def test_failures_are_named_on_standard_error(run, tmp_path, missing, lines):
    (tmp_path / "a.txt").write_text("hello\n")
    names = [f"missing-{n}.txt" for n in range(1, missing + 1)]
    done = run("extract", "a.txt", *names, "-o", "out.jsonl", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (1, b"")
    said = done.stderr.decode().splitlines(keepends=True)
    assert said[:-1] == lines
    assert said[-1].startswith(f"vstext: {missing + 1} documents, 0 attachments, {missing} failed, 6 bytes")
    assert [r["id"] for r in records(tmp_path / "out.jsonl") if "error" in r] == names
