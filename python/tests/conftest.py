"""Shared fixtures of the module's tests: the vstext under test and files
written with Python's own email and mailbox packages, an encoder apart from
the filter's decoder."""
import json
import os
import subprocess
from email.message import EmailMessage

import pytest


def vstext_records(args, cwd=None):
    """The records of `vstext extract ARGS` as dicts, and its exit code."""
    run = subprocess.run([os.environ["VSTEXT"], "extract", "--no-progress", *args],
                         cwd=cwd, capture_output=True, check=False)
    return [json.loads(line) for line in run.stdout.splitlines()], run.returncode


def mail_with_attachments(subject, body, attachments):
    """A MIME mail as bytes, built by Python's email package."""
    msg = EmailMessage()
    msg["From"] = "Ann Example <ann@example.org>"
    msg["To"] = "Bob <bob@example.org>"
    msg["Subject"] = subject
    msg["Date"] = "Mon, 1 Jan 2024 10:00:00 +0000"
    msg.set_content(body)
    for name, data, maintype, subtype in attachments:
        msg.add_attachment(data, maintype=maintype, subtype=subtype, filename=name)
    return bytes(msg)


@pytest.fixture
def corpus(tmp_path):
    """A small tree: plain text, a mail with a binary and a text attachment,
    a mailbox of three messages, a broken file and a missing one in the
    manifest.  Returns (folder, manifest path, list of manifest lines)."""
    import mailbox
    root = tmp_path / "corpus"
    (root / "sub").mkdir(parents=True)
    (root / "plain.txt").write_bytes(b"Plain text, line one.\nLine two.\n")
    (root / "sub" / "mail.eml").write_bytes(mail_with_attachments(
        "Report", "See the attached files.\n",
        [("data.bin", bytes(range(256)) * 4, "application", "octet-stream"),
         ("notes.txt", b"Notes inside the mail.\n", "text", "plain")]))
    box = mailbox.mbox(str(root / "box.mbox"))
    for i in range(3):
        msg = EmailMessage()
        msg["From"] = f"sender{i}@example.org"
        msg["Subject"] = f"Message {i}"
        msg.set_content(f"Body of message {i}.\n")
        box.add(msg)
    box.flush()
    box.close()
    (root / "broken.bin").write_bytes(bytes([0, 255, 13, 10]) * 300)
    names = [str(root / "plain.txt"), str(root / "sub" / "mail.eml"), str(root / "box.mbox"),
             str(root / "broken.bin"), str(root / "missing.txt")]
    manifest = tmp_path / "manifest"
    manifest.write_text("".join(n + "\n" for n in names))
    return root, manifest, names
