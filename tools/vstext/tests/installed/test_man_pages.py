"""The installed man pages: vstext(1) and vstext-COMMAND(1) for every command
the help lists, each rendered by man -l without a complaint, with its name,
its synopsis, every option of the command's help and the exit codes; and
man finds them below the prefix."""
import re
import subprocess

import pytest

SYNOPSES = {
    "": "vstext [OPTIONS] COMMAND",
    "text": "vstext text [OPTIONS] FILE...",
    "info": "vstext info [OPTIONS] FILE",
    "attachments": "vstext attachments [OPTIONS] FILE",
    "events": "vstext events [OPTIONS] FILE",
    "extract": "vstext extract [OPTIONS] [INPUT...]",
    "types": "vstext types [OPTIONS]",
}


def page_of(command):
    return "vstext-" + command if command else "vstext"


def render(clean_env, *man_args):
    env = dict(clean_env, MANWIDTH="200", MANPAGER="cat", PAGER="cat")
    return subprocess.run(["man", *man_args], env=env, capture_output=True, text=True, check=False)


def help_text(run, command):
    return run(*([command] if command else []), "--help").stdout.decode()


def test_every_command_has_a_page(prefix, run):
    listed = re.findall(r"^  ([a-z]+) ", help_text(run, "").split("Commands:\n")[1], re.M)
    assert listed == ["text", "info", "attachments", "events", "extract", "types", "help"]
    installed = sorted(p.name for p in (prefix / "share/man/man1").iterdir())
    assert installed == sorted(page_of(c) + ".1" for c in SYNOPSES)
    assert set(SYNOPSES) == {""} | set(listed) - {"help"}


@pytest.mark.parametrize("command", SYNOPSES, ids=[page_of(c) for c in SYNOPSES])
def test_page_renders_with_its_name_synopsis_options_and_exit_codes(prefix, run, clean_env, command):
    page = page_of(command)
    shown = render(clean_env, "-l", str(prefix / "share/man/man1" / (page + ".1")))
    assert (shown.returncode, shown.stderr) == (0, "")
    lines = shown.stdout.splitlines()
    assert re.fullmatch(rf"{page.upper()}\(1\) +User Commands +{page.upper()}\(1\)", lines[0])
    summary = help_text(run, command).splitlines()[0].removeprefix("vstext: ")
    assert lines[2:7] == ["NAME", f"       {page} - {summary}", "", "SYNOPSIS", f"       {SYNOPSES[command]}"]
    # Every option of the help, as the help writes it, heads an entry of the page.
    options = re.findall(r"^  (-\S+(?: [A-Z]+)?)", help_text(run, command), re.M)
    # An entry's tag is alone on its line, or before its text when it is short.
    entries = [re.match(r"-\S+(?: [A-Z]+)?", line[7:]).group(0) for line in lines if line.startswith("       -")]
    assert entries == options
    status = lines.index("EXIT STATUS")
    assert lines[status + 5] == "       2      the command line was wrong: one line on standard error says what"


def test_man_finds_the_pages_below_the_prefix(prefix, clean_env):
    shown = render(clean_env, "-M", str(prefix / "share/man"), "vstext-extract")
    assert shown.returncode == 0, shown.stderr
    assert "       --resume\n              with -o FILE: skip the documents already in FILE and append\n" in shown.stdout
