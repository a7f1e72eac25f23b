#!/usr/bin/python3
"""Compares the host kit's text of HTML parts with w3m's.

    compare_with_w3m.py --tool BIN --known FILE DIR...

Every text/html part of every message in the folders (as Python's email
package finds and decodes it) goes to BIN (html_text_tool) and to
`w3m -dump`; their words are compared, white space collapsed.  w3m draws what
the kit leaves to the reader (list bullets and numbers, rules, table
borders, form fields), and those marks are not words; every other
difference must be listed in FILE, one line "MESSAGE PART: why" each, and a
listed one that no longer happens is noted.
"""
import argparse
import email
import email.policy
import os
import re
import subprocess
import sys

TIMEOUT = 60

# Marks w3m draws: bullets, list numbers, rules and table borders, form
# fields.  A word made only of these is no word.
DRAWN = re.compile(r"^([•◦▪○●■□◇◆・\-─━│┃┌┐└┘├┤┬┴┼═║╔╗╚╝╠╣╦╩╬]+|\d+\.|\[[ *X]?\]|\([ *]\))$")


def words(text):
    return [w for w in text.replace("\xa0", " ").split() if not DRAWN.match(w)]


def html_parts(path):
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    number = 0
    for part in message.walk():
        if part.get_content_type() != "text/html":
            continue
        number += 1
        try:
            yield number, part.get_content()
        except (LookupError, ValueError):
            continue  # a charset or encoding Python cannot read: nothing to compare with


def w3m(html):
    done = subprocess.run(["w3m", "-dump", "-T", "text/html", "-I", "UTF-8", "-O", "UTF-8", "-cols", "10000",
                           "-o", "display_link_number=0"], input=html.encode("utf-8", "surrogateescape"),
                          capture_output=True, timeout=TIMEOUT, check=True)
    return done.stdout.decode("utf-8", "replace")


def ours(tool, html):
    done = subprocess.run([tool], input=html.encode("utf-8", "surrogateescape"), capture_output=True,
                          timeout=TIMEOUT)
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (tool, done.returncode, done.stderr.decode(errors="replace")))
    return done.stdout.decode("utf-8")


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--known", required=True)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    known = {}
    with open(args.known, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                key, why = line.split(":", 1)
                known[key.strip()] = why.strip()
    compared, failures, seen = 0, [], set()
    for folder in args.folders:
        for root, _, files in sorted(os.walk(folder)):
            for name in sorted(files):
                path = os.path.join(root, name)
                try:
                    parts = list(html_parts(path))
                except Exception:
                    continue  # not a message Python reads
                for number, html in parts:
                    key = "%s %d" % (os.path.relpath(path, folder), number)
                    mine, theirs = words(ours(args.tool, html)), words(w3m(html))
                    compared += 1
                    if mine == theirs:
                        continue
                    if key in known:
                        seen.add(key)
                        continue
                    i = first_difference(mine, theirs)
                    failures.append("%s: words differ at %d: kit %r, w3m %r" % (key, i, mine[i:i + 6], theirs[i:i + 6]))
    for key in sorted(set(known) - seen):
        print("note: %s no longer differs" % key)
    for f in failures:
        print(f)
    print("%d HTML parts compared, %d differ unexplained" % (compared, len(failures)))
    if compared == 0:
        print("no HTML part found: are Python's and enmime's test messages installed?")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
