#!/usr/bin/env python3
"""make_detect_corpus.py - writes the held-out corpus of detection: one UTF-8
file of sentences per language, of text the language models were not made
from and the detection table does not hold.  Its sources are other kinds of
text where Debian has them (translated manual pages, fortune files) and the
message catalogs of the held-out domains (host/tools/prose_sources.py), less
any line that the models' catalogs also hold.  The detection table test
reads such a folder in place of its own with VSTEXT_DETECT_CORPUS set.

usage: make_detect_corpus.py OUTPUT_DIR
Needs the packages scripts/bootstrap.sh --extra installs (manual pages and
fortunes in several languages).
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host", "tools"))
import prose_sources  # noqa: E402

LANGUAGES = ["en", "de", "fr", "es", "it", "pt", "nl", "sv", "da", "nb", "fi", "is", "cs", "pl", "hu", "sk",
             "sl", "hr", "ro", "ru", "uk", "bg", "sr", "he", "ar", "fa", "el", "tr", "ja", "zh_CN", "zh_TW",
             "ko", "lt", "lv", "et", "th", "vi", "eo", "ca", "mk"]
TARGET = 40 * 1024  # bytes of UTF-8 per language


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for language in LANGUAGES:
        trained = set(prose_sources.catalog_lines(language, "train"))
        table = set(prose_sources.catalog_lines(language, "table"))
        sources = {"man": prose_sources.man_lines(language), "fortune": prose_sources.fortune_lines(language),
                   "catalog": prose_sources.catalog_lines(language, "held-out")}
        # The other kinds of text first, the held-out catalogs after them.
        chosen, size, used = [], 0, {}
        for kind in ("man", "fortune", "catalog"):
            lines = [line for line in sources[kind] if line not in trained and line not in table]
            random.Random(language + kind).shuffle(lines)
            share = TARGET if kind == "catalog" else TARGET // 2
            taken = 0
            for line in lines:
                if size >= TARGET or taken >= share:
                    break
                chosen.append(line)
                size += len(line.encode()) + 1
                taken += len(line.encode()) + 1
            used[kind] = taken
        random.Random(language).shuffle(chosen)
        with open(os.path.join(out, language + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(chosen) + "\n")
        print(f"{language}: {len(chosen)} lines, {size} bytes ({used})", file=sys.stderr)


if __name__ == "__main__":
    main()
