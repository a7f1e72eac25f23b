"""Mistakes on the command line of the installed vstext: each is one line on
standard error (an unknown or missing command also lists the commands),
nothing on standard output, exit code 2, before any file is read; "help"
prints the help.  --jobs 0 means all cores on every command."""
import pytest

COMMANDS = "The commands are text, info, attachments, events, extract, types, help (see 'vstext --help').\n"

USAGE_ERRORS = [
    ([], "vstext: no command given\n" + COMMANDS),
    (["bogus"], "vstext: unknown command 'bogus'\n" + COMMANDS),
    (["help", "bogus"], "vstext: unknown command 'bogus'\n" + COMMANDS),
    (["help", "text", "extract"], "vstext: help takes one COMMAND (see 'vstext help help')\n"),
    (["-x"], "vstext: unknown option '-x' (see 'vstext --help')\n"),
    (["text"], "vstext: FILE is required (see 'vstext text --help')\n"),
    (["info"], "vstext: FILE is required (see 'vstext info --help')\n"),
    (["attachments"], "vstext: FILE is required (see 'vstext attachments --help')\n"),
    (["info", "a", "b"], "vstext: unexpected argument 'b' (see 'vstext info --help')\n"),
    (["info", "a", "\x1b[2J"], "vstext: unexpected argument '\\x1B[2J' (see 'vstext info --help')\n"),
    (["text", "--no-such-option", "a"], "vstext: unknown option '--no-such-option' (see 'vstext text --help')\n"),
    (["extract", "--jobs"], "vstext: --jobs: 1 required N missing (see 'vstext extract --help')\n"),
    (["extract", "--jobs", "-1", "a"], "vstext: --jobs: '-1' is not a whole number from 0 to 1024\n"),
    (["extract", "--jobs", "1025", "a"], "vstext: --jobs: '1025' is not a whole number from 0 to 1024\n"),
    (["text", "--jobs", "two", "a"], "vstext: --jobs: 'two' is not a whole number from 0 to 1024\n"),
    (["text", "--chunk", "-1", "a"], "vstext: --chunk: '-1' is not a whole number 0 or more\n"),
    (["text", "--piece-size", "0", "a"], "vstext: --piece-size: '0' is not a whole number 1 or more\n"),
    (["extract", "--depth", "1.5", "a"], "vstext: --depth: '1.5' is not a whole number 0 or more\n"),
    (["extract", "--timeout", "-1", "a"],
     "vstext: --timeout: '-1' is not a number of seconds from 0 to 1000000\n"),
    (["extract", "--max-size", "10X", "a"],
     "vstext: --max-size: '10X' is not a size (bytes, or a number with K, M or G)\n"),
    (["extract", "--max-size", "0", "a"],
     "vstext: --max-size: '0' is not a size (bytes, or a number with K, M or G)\n"),
    # The value is quoted so that no byte of it acts on the terminal.
    (["extract", "--max-size", "1\x1b[2J", "a"],
     "vstext: --max-size: '1\\x1B[2J' is not a size (bytes, or a number with K, M or G)\n"),
    (["extract", "--resume", "a"], "vstext: --resume needs -o FILE\n"),
    (["extract"], "vstext: extract needs an INPUT or --manifest FILE\n"),
    (["extract", "-", "--manifest", "-"], "vstext: standard input cannot be both a document and the manifest\n"),
]


@pytest.mark.parametrize("args,error", USAGE_ERRORS, ids=[" ".join(a) or "(none)" for a, _ in USAGE_ERRORS])
def test_a_usage_error_is_one_line_and_exit_code_2(run, tmp_path, args, error):
    done = run(*args, cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr.decode()) == (2, b"", error)
    assert list(tmp_path.iterdir()) == []  # nothing read, nothing written


@pytest.mark.parametrize("topic", ["", "text", "info", "attachments", "events", "extract", "types", "help"])
def test_help_prints_the_help_of_vstext_or_of_a_command(run, topic):
    helped = run("help", *([topic] if topic else []))
    asked = run(*([topic] if topic else []), "--help")
    assert (helped.returncode, helped.stderr) == (0, b"")
    assert helped.stdout == asked.stdout
    usage = f"Usage: vstext {topic} [OPTIONS]" if topic else "Usage: vstext [OPTIONS] COMMAND\n"
    assert usage.encode() in helped.stdout


def test_jobs_0_means_all_cores_on_every_command(run, tmp_path):
    (tmp_path / "a.txt").write_bytes(b"one line\n")
    for command in ("text", "extract"):
        all_cores = run(command, "--jobs", "0", "-t", "4004", "a.txt", cwd=tmp_path)
        one = run(command, "--jobs", "1", "-t", "4004", "a.txt", cwd=tmp_path)
        assert (all_cores.returncode, all_cores.stdout) == (0, one.stdout), all_cores.stderr
    assert run("text", "--jobs", "0", "a.txt", cwd=tmp_path).stdout == b"one line\n"
