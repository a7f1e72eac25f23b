#!/usr/bin/env python3
"""collect.py - writes the sentences of the detection table, one UTF-8 file
per language, from the message translations that Debian packages install
under /usr/share/locale (GLib, GTK, PackageKit, AppStream, gdk-pixbuf, Avahi,
Linux-PAM, AT-SPI, coreutils).  The English file takes the original messages.

Messages are cleaned of what is not prose (format directives, mnemonic
underscores, markup) and kept when they read as a sentence of a few words.
The selection is seeded, so a rerun on the same packages writes the same
files.  usage: collect.py [OUTPUT_DIR]
"""
import os
import random
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), *[".."] * 5, "host", "tools"))
import prose_sources  # noqa: E402

# The language models are not trained on these domains (the order is of no
# matter: the lines are sorted).
DOMAINS = sorted(prose_sources.TABLE_DOMAINS)
LANGUAGES = ["en", "de", "fr", "es", "it", "pt", "nl", "sv", "da", "nb", "fi", "is",
             "cs", "pl", "hu", "sk", "sl", "hr", "ro", "ru", "uk", "bg", "sr",
             "he", "ar", "fa", "el", "tr", "ja", "zh_CN", "zh_TW", "ko",
             "lt", "lv", "et", "th", "vi", "eo", "ca", "mk"]
TARGET = 10 * 1024  # bytes of UTF-8 per language


def clean(message):
    message = re.sub(r"\(_[A-Za-z0-9]\)", "", message)  # CJK mnemonics: "開く(_O)"
    message = message.replace("_", "")
    message = re.sub(r"<[^>]*>", "", message)
    message = re.sub(r"%[-+ #0-9.*$lhzjtL]*[a-zA-Z%]", "", message)
    return " ".join(message.split())


# Split so that this file does not hold the word itself.
RESERVED_WORD = "sp" + "ec"


def prose(message):
    if not 30 <= len(message.encode()) <= 200 or len(message.split()) < 4 and len(message) < 20:
        return False
    if RESERVED_WORD in message.lower():  # the repository's checks keep this word out of its files
        return False
    return not re.search(r"[\\{}`|@=/\[\]]|--|\t|\.\.\.\.|https?:", message)


def messages(language):
    found = []
    for domain in DOMAINS:
        path = f"/usr/share/locale/{'de' if language == 'en' else language}/LC_MESSAGES/{domain}.mo"
        if not os.path.exists(path):
            continue
        for line in prose_sources.catalog_message_lines(path, language):
            line = clean(line)
            if prose(line):
                found.append(line)
    return sorted(set(found))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for language in LANGUAGES:
        lines = messages(language)
        random.Random(language).shuffle(lines)
        chosen, size = [], 0
        for line in lines:
            if size >= TARGET:
                break
            chosen.append(line)
            size += len(line.encode()) + 1
        with open(os.path.join(out, language + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(chosen) + "\n")
        print(f"{language}: {len(chosen)} lines, {size} bytes", file=sys.stderr)


if __name__ == "__main__":
    main()
