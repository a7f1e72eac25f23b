"""Documents and their attachments hold no descriptor: thousands of them kept
under a limit of 1,024 open files leave the interpreter free to open files,
and every attachment's bytes can still be read."""
import os
import subprocess
import sys

from conftest import mail_with_attachments

COUNT = 2000

# Holds COUNT Documents of files and COUNT of bytes under a limit of 1,024
# descriptors, then opens a file and reads every attachment.
SCRIPT = """
import os, resource, sys
import vs_text
resource.setrlimit(resource.RLIMIT_NOFILE, (1024, 1024))
folder, count = sys.argv[1], int(sys.argv[2])
before = len(os.listdir("/proc/self/fd"))
paths = [os.path.join(folder, f"m{i}.eml") for i in range(count)]
documents = [vs_text.extract(p) for p in paths]
documents += [vs_text.extract(open(p, "rb").read()) for p in paths]
documents.append(vs_text.extract(os.path.join(folder, "box.mbox")))
held = len(os.listdir("/proc/self/fd")) - before
with open(paths[0], "rb") as f:
    opened = len(f.read()) > 0
attachments = [a for d in documents for m in (d.messages or [d]) for a in m.attachments]
data = b"".join(a.data for a in attachments)
print(held, opened, len(attachments), len(data), len(os.listdir("/proc/self/fd")) - before)
"""


def test_thousands_of_documents_hold_no_descriptor(tmp_path):
    payloads = [f"attachment {i}\n".encode() * 3 for i in range(COUNT)]
    for i, payload in enumerate(payloads):
        (tmp_path / f"m{i}.eml").write_bytes(
            mail_with_attachments(f"mail {i}", "Body.\n", [(f"a{i}.bin", payload, "application", "octet-stream")]))
    # A mailbox of COUNT messages, each with its attachment.
    with open(tmp_path / "box.mbox", "wb") as box:
        for i in range(COUNT):
            box.write(b"From sender@example.org Mon Jan  1 10:00:00 2024\n" + (tmp_path / f"m{i}.eml").read_bytes())
    run = subprocess.run([sys.executable, "-c", SCRIPT, str(tmp_path), str(COUNT)], capture_output=True, text=True,
                         check=False)
    total = sum(len(p) for p in payloads)
    assert (run.stdout, run.returncode) == (f"0 True {3 * COUNT} {3 * total} 0\n", 0), run.stderr[-2000:]
