"""How vs_text fails: ExtractError is an OSError, and where the system is the
cause it is the very subclass Python's own open() raises for the same path,
with errno and filename set; a NUL in a path is open()'s ValueError; a
wrong type= or charset= names the mistake."""
import errno
import os
import pathlib
import pickle
import subprocess
import sys
import tempfile

import pytest

import vs_text
from conftest import mail_with_attachments


def open_error(path):
    """What open() raises for path."""
    try:
        open(path, "rb").close()
    except OSError as e:
        return e
    raise AssertionError(f"open() read {path}")


@pytest.mark.parametrize("make, message", [
    (lambda d: d / "missing.txt", "cannot open '{}': No such file or directory"),
    (lambda d: d, "cannot read '{}': Is a directory"),
    (lambda d: d / "x.txt" / "inside", "cannot open '{}': Not a directory"),
])
def test_os_failures_are_the_oserror_open_raises(tmp_path, make, message):
    (tmp_path / "x.txt").write_text("x")
    target = make(tmp_path)
    expected = open_error(target)
    with pytest.raises(vs_text.ExtractError) as info:
        vs_text.extract(target)
    e = info.value
    assert type(expected) is not OSError and isinstance(e, type(expected))
    assert (str(e), e.errno, e.strerror, e.filename) == (
        message.format(target), expected.errno, expected.strerror, str(target))
    # Pickled (a Dask worker's error reaches the client so) it stays the same.
    again = pickle.loads(pickle.dumps(e))
    assert (type(again), str(again), again.errno, again.filename) == (type(e), str(e), e.errno, e.filename)


def test_a_folder_is_never_read_as_its_first_file(corpus):
    """A folder whose first file is a mailbox is an error, not that mailbox."""
    root, _, _ = corpus
    first = sorted(os.listdir(root))[0]
    assert first == "box.mbox"
    for given in (root, str(root)):
        with pytest.raises(IsADirectoryError) as info:
            vs_text.extract(given)
        assert str(info.value) == f"cannot read '{root}': Is a directory"


def test_an_unreadable_file_is_a_permission_error(tmp_path):
    folder = tempfile.mkdtemp()
    try:
        os.chmod(folder, 0o755)
        path = os.path.join(folder, "secret.txt")
        with open(path, "w") as f:
            f.write("secret\n")
        os.chmod(path, 0)
        script = ("import sys, vs_text\n"
                  "try:\n    vs_text.extract(sys.argv[1])\n"
                  "except PermissionError as e:\n"
                  "    print(isinstance(e, vs_text.ExtractError), e.errno, e.filename, e)\n")
        # root reads any file: the check runs as nobody there.
        user = 65534 if os.geteuid() == 0 else None
        run = subprocess.run([sys.executable, "-c", script, path], user=user, capture_output=True, text=True,
                             check=False, env=os.environ)
        assert (run.stdout, run.returncode) == (
            f"True {errno.EACCES} {path} cannot open '{path}': Permission denied\n", 0), run.stderr
    finally:
        os.chmod(path, 0o644)
        os.remove(path)
        os.rmdir(folder)


def test_a_nul_in_a_path_is_the_value_error_of_open(tmp_path):
    """Never the file named by the bytes before the NUL."""
    (tmp_path / "a.txt").write_text("the part before the NUL\n")
    path = str(tmp_path / "a.txt") + "\0junk"
    with pytest.raises(ValueError) as expected:
        open(path)
    # extract takes bytes as the content, iter_extract as a path.
    calls = [(vs_text.extract, path), (vs_text.extract, pathlib.Path(path)), (vs_text.iter_extract, path),
             (vs_text.iter_extract, [path]), (vs_text.iter_extract, [os.fsencode(path)]),
             (lambda p: vs_text.iter_extract([], attachments=p), path),
             (lambda p: vs_text.iter_extract([], text_dir=p), path)]
    for call, given in calls:
        with pytest.raises(ValueError) as info:
            call(given)
        assert type(info.value) is ValueError and str(info.value) == str(expected.value) == "embedded null byte"


@pytest.mark.parametrize("arguments, kind, message", [
    ({"type": "nonsense"}, vs_text.ExtractError, "unknown file type 'nonsense' (see 'vstext types')"),
    ({"type": 4001}, vs_text.ExtractError, "unknown file type '4001' (see 'vstext types')"),
    ({"type": 4.0}, TypeError, "type must be an int (a type's id) or a str (its name, or \"auto\"), not float"),
    ({"type": True}, TypeError, "type must be an int (a type's id) or a str (its name, or \"auto\"), not bool"),
    ({"charset": "no-such-set"}, vs_text.ExtractError,
     "--charset 'no-such-set': no character set of that name (any single-byte set ICU knows, such as ISO-8859-7)"),
    ({"type": "Unicode", "charset": "ISO-8859-7"}, vs_text.ExtractError,
     "--charset 'ISO-8859-7' needs an 8-bit type, not 'Unicode'"),
])
def test_wrong_type_or_charset_names_the_mistake(arguments, kind, message):
    for call in (lambda: vs_text.extract(b"text\n", **arguments), lambda: vs_text.iter_extract([], **arguments)):
        with pytest.raises(kind) as info:
            call()
        assert str(info.value) == message
        if kind is vs_text.ExtractError:
            assert type(info.value) is vs_text.ExtractError
            assert (info.value.errno, info.value.filename) == (None, None)


def test_attachment_of_a_file_gone_or_changed_since(tmp_path):
    """An attachment's bytes are read from its file again: a file removed
    is a FileNotFoundError, one changed is said, never other bytes."""
    path = tmp_path / "mail.eml"
    mail = mail_with_attachments("x", "Body.\n", [("a.bin", b"\1\2\3", "application", "octet-stream")])
    path.write_bytes(mail)
    (gone,) = vs_text.extract(path).attachments
    (changed,) = vs_text.extract(path).attachments
    (kept,) = vs_text.extract(path).attachments
    assert kept.data == b"\1\2\3"
    path.unlink()
    with pytest.raises(FileNotFoundError) as info:
        gone.data
    assert (str(info.value), info.value.errno, info.value.filename) == (
        f"cannot read attachment 1 of '{path}': No such file or directory", errno.ENOENT, str(path))
    path.write_bytes(mail.replace(b"Body.", b"Body!"))
    with pytest.raises(vs_text.ExtractError) as info:
        changed.data
    assert (str(info.value), info.value.errno) == (
        f"cannot read attachment 1 of '{path}': it has changed since it was read", None)
    assert kept.data == b"\1\2\3"  # read once, kept
