#!/usr/bin/env python3
"""make_language_tables.py - writes host/src/language_tables.inc, the letter
pair models of the languages that detection tells apart.

Each language's model is made from the message catalogs Debian packages
install (prose_sources.catalog_lines(language, "train"): the domains that
neither the detection table nor the held-out corpus uses).  Its text is
lowered and cut into characters and word boundaries (any run of spaces and
ASCII signs and digits); the letters, marks and other characters beyond
ASCII the language uses most, at most 126, are its alphabet, and any other
counts as one more symbol, "another character".  A pair's cost is -log2 of the chance of its second
symbol after its first, in quarter bits, smoothed towards the second's own
chance: unseen pairs cost U[second] + R[first], which the tables give per
symbol; the pairs seen at least twice are listed.

usage: make_language_tables.py [OUTPUT]   (default: ../src/language_tables.inc)
"""
import collections
import math
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prose_sources  # noqa: E402

# The languages, by the script of their letters.
LANGUAGES = {
    "Latin": ["en", "de", "fr", "es", "it", "pt", "nl", "sv", "da", "nb", "fi", "is", "ca", "gl", "eu",
              "ga", "af", "sq", "et", "cs", "pl", "hu", "sk", "sl", "hr", "ro", "tr", "lt", "lv", "eo", "vi"],
    "Cyrillic": ["ru", "uk", "bg", "sr", "mk", "be"],
    "Greek": ["el"],
    "Hebrew": ["he"],
    "Arabic": ["ar", "fa"],
    "Thai": ["th"],
}
MAX_ALPHABET = 126
TRAINING_BYTES = 600 * 1024  # of each language's text, at most
SMOOTHING = 4.0              # the weight of a symbol's own chance beside the pairs' counts
QUARTERS = 4                 # cost units per bit


def is_space(c):
    return c.isspace() or unicodedata.category(c) == "Zs"


def counted(c):
    """A character with a symbol of its own or another's: letters, marks,
    and everything beyond ASCII but spaces (a sign a wrong set puts in a
    letter's place is as telling as a letter)."""
    return is_letter_or_mark(c) or 0x80 <= ord(c) <= 0x9F or (ord(c) >= 0x80 and not is_space(c))


def lower(c):
    low = c.lower()
    return low if len(low) == 1 else c  # "İ" lowers to two characters; ICU's simple mapping keeps one


def is_letter_or_mark(c):
    return unicodedata.category(c)[0] in "LM"


def training_text(language):
    lines, size = [], 0
    for line in prose_sources.catalog_lines(language, "train"):
        lines.append(line)
        size += len(line.encode())
        if size >= TRAINING_BYTES:
            break
    return lines


def symbols(line, alphabet):
    """The line as symbol numbers: 0 a boundary, 1.. the alphabet's
    letters, len(alphabet) + 1 another letter."""
    other = len(alphabet) + 1
    out = [0]
    for c in line:
        if counted(c):
            s = alphabet.get(lower(c), other)
        else:
            s = 0
        if s == 0 and out[-1] == 0:
            continue
        out.append(s)
    if out[-1] != 0:
        out.append(0)
    return out


def quarter_bits(p):
    return min(255, max(0, round(-math.log2(p) * QUARTERS)))


def signs(lines):
    """The characters beyond ASCII that are no letters or marks: quotes,
    dashes, signs."""
    return collections.Counter(c for line in lines for c in line if counted(c) and not is_letter_or_mark(c))


def model(language, pooled_signs):
    lines = training_text(language)
    letters = collections.Counter(lower(c) for line in lines for c in line if counted(c))
    total = sum(letters.values())
    # Signs are much the same in the languages of a script, and a language's
    # own text may lack a quote mark it uses: it takes the script's signs
    # as counts of its own, in the measure of its text.
    pooled_total = sum(pooled_signs.values()) or 1
    own_signs = sum(signs(lines).values())
    for c, n in pooled_signs.items():
        letters[c] += max(1, round(n * max(own_signs, total // 200) / pooled_total))
    kept = [c for c, n in letters.most_common(MAX_ALPHABET) if n >= 3 and n * 100000 >= total]
    alphabet = {c: i + 1 for i, c in enumerate(sorted(kept))}
    n = len(alphabet) + 2
    unigrams = collections.Counter()
    pairs = collections.Counter()
    for line in lines:
        seq = symbols(line, alphabet)
        unigrams.update(seq[1:])
        pairs.update(zip(seq, seq[1:]))
    for c, count in letters.items():  # the pooled signs' share of the symbols
        s = alphabet.get(c)
        if s and not is_letter_or_mark(c):
            unigrams[s] = max(unigrams[s], count)
    froms = collections.Counter()
    for (a, _), count in pairs.items():
        froms[a] += count
    whole = sum(unigrams.values())
    chance = [(unigrams[s] + 1) / (whole + n) for s in range(n)]
    own = [quarter_bits(SMOOTHING * chance[s]) for s in range(n)]           # U
    rows = [min(255, round(math.log2(froms[s] + SMOOTHING) * QUARTERS)) for s in range(n)]  # R
    listed = []
    for (a, b), count in sorted(pairs.items()):
        if count < 2:
            continue
        listed.append((a, b, quarter_bits((count + SMOOTHING * chance[b]) / (froms[a] + SMOOTHING))))
    return {"alphabet": "".join(sorted(kept)), "own": own, "rows": rows, "pairs": listed,
            "bytes": sum(len(line.encode()) for line in lines)}


def c_bytes(values):
    return '"' + "".join(f"\\x{v:02x}" for v in values) + '"'


def c_utf16(text):
    return 'u"' + "".join(f"\\u{ord(c):04x}" for c in text) + '"'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src", "language_tables.inc")
    entries = []
    for script, languages in LANGUAGES.items():
        pooled = collections.Counter()
        for language in languages:
            pooled.update(signs(training_text(language)))
        pooled = collections.Counter({c: n for c, n in pooled.items() if n >= 20})
        for language in languages:
            m = model(language, pooled)
            print(f"{language}: {m['bytes']} bytes, {len(m['alphabet'])} letters, {len(m['pairs'])} pairs",
                  file=sys.stderr)
            flat = [v for pair in m["pairs"] for v in pair]
            entries.append(f'    {{"{language}", Script::{script}, {c_utf16(m["alphabet"])},\n'
                           f'     {c_bytes(m["own"])},\n     {c_bytes(m["rows"])},\n'
                           f'     {len(m["pairs"])}, {c_bytes(flat)}}},\n')
    with open(out, "w", encoding="utf-8") as f:
        f.write("// language_tables.inc - the letter pair models of language_model.cpp, written by\n"
                "// host/tools/make_language_tables.py from Debian's message catalogs; do not edit.\n"
                "// Each entry: the language, its script, its alphabet, U and R (a symbol's own cost and\n"
                "// its row's, in quarter bits), and the listed pairs as (first, second, cost) bytes.\n")
        f.write("constexpr LanguageTable kLanguageTables[] = {\n")
        f.writelines(entries)
        f.write("};\n")


if __name__ == "__main__":
    main()
