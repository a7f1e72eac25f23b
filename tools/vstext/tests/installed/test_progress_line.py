"""The progress line of the installed `vstext extract` on a terminal: the
exact bytes written to a pseudo-terminal of 60 and 200 columns (and of 200
narrowed to 30 during the run, and a pipe with $COLUMNS) while a run waits
on its last input, standard input, which the test holds back.  Each redraw
goes over the line in place and clears what is left of the one before; it
never reaches the last column; the documents of the input count against
their total and the attachment read as a document apart; at the end the
line is cleared and the summary follows.  The run takes less than a
second, before rates and the time left join the line."""
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import termios
import time

import pytest

# A mail with a text attachment, which is read as a document of its own.
MAIL = (b"From: Ann <ann@example.org>\n"
        b"Subject: Notes\n"
        b"MIME-Version: 1.0\n"
        b"Content-Type: multipart/mixed; boundary=\"b1\"\n"
        b"\n"
        b"--b1\n"
        b"Content-Type: text/plain\n"
        b"\n"
        b"See the notes.\n"
        b"--b1\n"
        b"Content-Type: text/plain; name=\"notes.txt\"\n"
        b"Content-Disposition: attachment; filename=\"notes.txt\"\n"
        b"\n"
        b"The notes themselves.\n"
        b"--b1--\n")
STDIN = b"third\n"  # what standard input gives once the first line is drawn
N = len(MAIL)  # under 1000: shown in bytes
ALL = N + len(STDIN)
BEFORE = f"2/3 documents, 1 attachment, 1 failed, {N} of {N} B"  # waiting on standard input
AFTER = f"3/3 documents, 1 attachment, 1 failed, {ALL} of {ALL} B"  # standard input copied and read
SUMMARY = f"vstext: 3 documents, 1 attachment, 1 failed, {ALL} bytes, T s"

CASES = {
    # case: (columns at the start, then after the first line, $COLUMNS, the lines drawn)
    "60 columns": (60, None, None, [BEFORE, AFTER]),
    "200 columns": (200, None, None, [BEFORE, AFTER]),
    # Redrawn for the new width while the run waits.
    "200 narrowed to 30": (200, 30, None, [BEFORE, "2/3 documents, 1 attachment", "3/3 documents, 1 attachment"]),
    "a pipe with COLUMNS=30": (None, None, "30", ["2/3 documents, 1 attachment", "3/3 documents, 1 attachment"]),
}


def set_columns(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def read_until(fd, data, wanted, deadline):
    """Reads fd into data until wanted is in it (None: to its end) or the deadline."""
    while (wanted is None or wanted not in data) and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        try:
            piece = os.read(fd, 65536)
        except OSError:  # the terminal's other side closed
            piece = b""
        if not piece:
            break
        data += piece
    return data


@pytest.mark.parametrize("case", CASES)
def test_redraws_in_place_within_the_width(vstext, clean_env, tmp_path, case):
    start_columns, narrowed, columns_env, lines = CASES[case]
    (tmp_path / "mail.eml").write_bytes(MAIL)
    if start_columns:
        reader, writer = pty.openpty()
        set_columns(writer, start_columns)
    else:
        reader, writer = os.pipe()
    env = dict(clean_env, **({"COLUMNS": columns_env} if columns_env else {}))
    held_in, feed = os.pipe()
    with open(tmp_path / "records.jsonl", "wb") as records:
        run = subprocess.Popen([vstext, "extract", "--progress", "mail.eml", "missing.txt", "-"],
                               cwd=tmp_path, env=env, stdin=held_in, stdout=records, stderr=writer)
    os.close(held_in)
    try:
        deadline = time.monotonic() + 20
        shown = b""
        for line in lines[:-1]:
            shown = read_until(reader, shown, ("\r" + line + "\033[K").encode(), deadline)
            if narrowed and line == lines[0]:
                set_columns(writer, narrowed)
        os.close(writer)
        writer = -1
        # The next redraw is due 200 ms after the last.
        time.sleep(0.25)
        os.write(feed, STDIN)
        os.close(feed)
        feed = -1
        assert run.wait(timeout=20) == 1  # the missing file failed
        shown = read_until(reader, shown, None, deadline)
    finally:
        for fd in (writer, feed):
            if fd >= 0:
                os.close(fd)
        os.close(reader)
        if run.poll() is None:
            run.kill()
    text = shown.decode()
    seconds = re.search(r", ([0-9]+\.[0-9]+) s\r?\n$", text)
    assert seconds, text
    if float(seconds.group(1)) >= 1:
        pytest.skip(f"the run took {seconds.group(1)} s: past a second the rates join the line")
    newline = "\r\n" if start_columns else "\n"  # a terminal ends lines with CR LF
    expected = ("".join(f"\r{line}\033[K" for line in lines) + "\r\033[K" +
                "vstext: cannot read 'missing.txt': No such file or directory" + newline + SUMMARY + newline)
    assert text.replace(seconds.group(0), ", T s" + newline) == expected
    # The mail, its attachment, the missing file, standard input.
    assert len((tmp_path / "records.jsonl").read_bytes().splitlines()) == 4
