"""Bash completion of the installed vstext, in an interactive bash with
bash-completion: its loader finds the completion below the prefix, and the
completion function offers exactly the commands, the options of the command
on the line, the types of the filter (names quoted, any case; ids) for
--type, folders for DIR and files for FILE and the inputs."""
import shlex
import subprocess

import pytest

LOADER = "/usr/share/bash-completion/bash_completion"

# The words as bash splits the line (an "=" is a word of its own), the word
# being completed last; the candidates in the order offered, or sorted (a
# set) where the order means nothing.
CASES = [
    (["vstext", ""], ["text", "info", "attachments", "events", "extract", "types", "help"]),
    (["vstext", "e"], ["events", "extract"]),
    (["vstext", "-"], ["-h", "--help", "--version"]),
    (["vstext", "help", "t"], ["text", "types"]),
    (["vstext", "help", "text", ""], []),
    (["vstext", "bogus", "-"], []),
    (["vstext", "extract", "--ma"], {"--manifest", "--max-size"}),
    (["vstext", "info", "-"], {"-h", "--help", "-t", "--type", "--charset", "--chunk", "--library", "--json"}),
    (["vstext", "types", "-"], {"-h", "--help", "--library"}),
    (["vstext", "text", "--type", "a"],
     ["auto", "ASCII\\ 7\\ bit", "ASCII\\ 8\\ bit", "ANSI\\ 7\\ bit", "ANSI\\ 8\\ bit", "Arabic",
      "Austrian/German\\ \\(EBCDIC\\ 273\\)"]),
    (["vstext", "extract", "-t", "Cyr"], ["Cyrillic\\ \\(Ansi\\ 1251\\)", "Cyrillic\\ \\(KOI8-R\\)"]),
    (["vstext", "info", "--type", "=", "text"], ["Text\\ Mail"]),
    (["vstext", "text", "--type", "401"], ["4013", "4014", "4010", "4011", "4012", "4015", "4018"]),
    # The types of the library the line names: none load, so only auto.
    (["vstext", "text", "--library", "/nonexistent", "--type", ""], ["auto"]),
    (["vstext", "extract", "--jobs", ""], []),
    (["vstext", "extract", "--max-size", ""], []),
    (["vstext", "extract", "--attachments", ""], ["folder"]),
    (["vstext", "extract", "-o", "f"], {"file.txt", "folder"}),
    (["vstext", "text", ""], {"file.txt", "folder"}),
    (["vstext", "types", ""], []),
]


def bash_array(words):
    return "(" + " ".join(shlex.quote(w) for w in words) + ")"


@pytest.fixture(scope="module")
def completions(prefix, clean_env, tmp_path_factory):
    """The candidates of every case, from one interactive bash."""
    folder = tmp_path_factory.mktemp("completion")
    (folder / "file.txt").write_text("x\n")
    (folder / "folder").mkdir()
    script = [
        f"source {LOADER}",
        "__load_completion vstext || exit 3",
        "complete -p vstext",
    ]
    for words, _ in CASES:
        script += [
            f"COMP_WORDS={bash_array(words)}; COMP_CWORD={len(words) - 1}",
            'COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()',
            '_vstext vstext "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"',
            'printf "%s\\n" "${#COMPREPLY[@]}" "${COMPREPLY[@]}"',
        ]
    # bash-completion finds completions below each of $XDG_DATA_DIRS.
    env = dict(clean_env, XDG_DATA_DIRS=str(prefix / "share"), HOME=str(folder), TERM="dumb")
    done = subprocess.run(["bash", "--norc", "--noprofile", "-i", "-c", "\n".join(script)],
                          cwd=folder, env=env, capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "complete -F _vstext vstext"
    results, at = [], 1
    for _ in CASES:
        count = int(lines[at])
        results.append(lines[at + 1:at + 1 + count])
        at += 1 + count
    assert at == len(lines)
    return results


@pytest.mark.parametrize("index", range(len(CASES)), ids=[" ".join(w[1:]) or "(empty)" for w, _ in CASES])
def test_candidates(completions, index):
    expected = CASES[index][1]
    got = completions[index]
    assert (set(got) if isinstance(expected, set) else got) == expected
    assert len(got) == len(set(got))
