"""Ctrl-C is honoured while the module waits: a call blocked on a pipe that
no one writes, or reading a large file, raises KeyboardInterrupt within a
fraction of a second of SIGINT."""
import os
import select
import signal
import subprocess
import sys
import time

import pytest

# Prints "ready", then makes the call, which must not end by itself.
SCRIPT = """
import sys
import vs_text
path = sys.argv[1]
print("ready", flush=True)
try:
    CALL
    print("the call ended", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""

CALLS = {
    "next() of a pipe": "next(vs_text.iter_extract([path], jobs=1))",
    "extract of a pipe": "vs_text.extract(path)",
    "extract of a large file": "vs_text.extract(path, type=\"4004\")",
}


@pytest.mark.parametrize("label", list(CALLS))
def test_sigint_raises_keyboard_interrupt_at_once(tmp_path, label):
    path = tmp_path / "input"
    if "pipe" in label:
        os.mkfifo(path)  # never written: the read waits for ever
    else:
        with open(path, "wb") as f:  # sparse: 4 GiB of NUL bytes take seconds to read
            f.truncate(4 * 1024 ** 3 - 1)
    child = subprocess.Popen([sys.executable, "-c", SCRIPT.replace("CALL", CALLS[label]), str(path)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(0.3)  # well inside the call
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        said = child.stdout.readline() if select.select([child.stdout], [], [], 5)[0] else "nothing said in 5 s\n"
        took = time.monotonic() - sent
        out, err = child.communicate(timeout=10)
    finally:
        child.kill()
        child.wait()
    assert (said + out, child.returncode) == ("interrupted\n", 0), err
    assert took < 0.5
