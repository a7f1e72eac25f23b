"""Shared fixtures of the tests of the installed vstext: the prefix it was
installed into ($VSTEXT_PREFIX) and a clean environment to run it in, where
nothing points back into the build tree."""
import os
import subprocess
from pathlib import Path

import pytest


@pytest.fixture(scope="session")
def prefix():
    return Path(os.environ["VSTEXT_PREFIX"])


@pytest.fixture(scope="session")
def vstext(prefix):
    return str(prefix / "bin" / "vstext")


@pytest.fixture(scope="session")
def clean_env(prefix):
    """The environment of a user who installed into prefix: its bin first on
    PATH, no filter library named, the C locale in UTF-8."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("VS_TEXT_LIBRARY", "COLUMNS", "LINES", "MANPATH", "XDG_DATA_DIRS")}
    env["PATH"] = f"{prefix / 'bin'}:/usr/bin:/bin"
    env["LC_ALL"] = "C.UTF-8"
    return env


@pytest.fixture
def run(vstext, clean_env):
    """Runs the installed vstext with these arguments; returns the finished process."""
    def run_vstext(*args, cwd=None, input=b""):
        return subprocess.run([vstext, *args], cwd=cwd, env=clean_env, input=input,
                              capture_output=True, check=False)
    return run_vstext
