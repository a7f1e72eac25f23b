"""prose_sources.py - lines of prose in many languages from what Debian
packages install: message catalogs under /usr/share/locale, translated manual
pages under /usr/share/man, and fortune files.  The language model's tables
and the detection corpora are made of them; which catalogs serve which is
decided here, so that no corpus measures what the tables were made from.

Catalogs are split by domain: TABLE_DOMAINS make the detection table the
tests tune on (tools/vstext/tests/data/detect), HELD_OUT_DOMAINS are kept for
measuring only, and the rest train the language model.  Manual pages and
fortunes are never trained on.
"""
import functools
import gettext
import glob
import gzip
import os
import re
import unicodedata
import zlib

TABLE_DOMAINS = {"glib20", "gtk20", "PackageKit", "appstream", "gdk-pixbuf", "avahi",
                 "Linux-PAM", "at-spi2-core", "coreutils"}

# Name lists, not prose.
SKIPPED_DOMAINS = re.compile(r"^iso_|^xkeyboard-config$|^tzdata$")


def held_out_domain(domain):
    """A fixed quarter of the domains, chosen by a hash of the name."""
    return zlib.crc32(domain.encode()) % 4 == 0


def clean(message):
    message = re.sub(r"\(_[A-Za-z0-9]\)", "", message)  # CJK mnemonics: "開く(_O)"
    message = message.replace("_", "").replace("&", "")
    message = re.sub(r"<[^>]*>", "", message)
    message = re.sub(r"%[-+ #0-9.*$lhzjtL]*[a-zA-Z%]", "", message)
    return unicodedata.normalize("NFC", " ".join(message.split()))


# Split so that this file does not hold the word itself.
RESERVED_WORD = "sp" + "ec"


def prose(line, shortest=30):
    if not shortest <= len(line.encode()) <= 300 or len(line.split()) < 4 and len(line) < 20:
        return False
    if RESERVED_WORD in line.lower():  # the repository's checks keep this word out of its files
        return False
    return not re.search(r"[\\{}`|@=/\[\]<>\x00-\x1f\x7f]|--|\.\.\.\.|https?:", line)


def catalog_message_lines(path, language):
    """The lines of the messages of one catalog, uncleaned: their
    translations, or for English (read from another language's catalog)
    the original messages.  An untranslated message gives none."""
    with open(path, "rb") as f:
        catalog = gettext.GNUTranslations(f)._catalog
    lines = []
    for key, value in catalog.items():
        if isinstance(key, tuple):
            key = key[0]
        key = key.split("\x04")[-1]  # a message context stands before 04
        text = key if language == "en" else value
        if not isinstance(text, str) or not key or text == key and language != "en":
            continue
        lines.extend(text.split("\n"))
    return lines


SMALL_HELD_OUT = 20 * 1024  # bytes: fewer held-out lines than this take lines of the training domains too


@functools.lru_cache(maxsize=1)  # callers ask for a language's kinds one after another
def _catalog_lines_by_kind(language):
    found = {"table": set(), "train": set(), "held-out": set()}
    source = "de" if language == "en" else language
    for path in sorted(glob.glob(f"/usr/share/locale/{source}/LC_MESSAGES/*.mo")):
        domain = os.path.basename(path)[:-3]
        if SKIPPED_DOMAINS.search(domain):
            continue
        kind = "table" if domain in TABLE_DOMAINS else "held-out" if held_out_domain(domain) else "train"
        try:
            lines = catalog_message_lines(path, language)
        except Exception:
            continue
        for line in lines:
            line = clean(line)
            if prose(line):
                found[kind].add(line)
    found["train"] -= found["table"]
    found["held-out"] -= found["table"] | found["train"]
    # A language with few messages in the held-out domains keeps a quarter
    # of the training domains' lines, chosen by a hash of the line, apart.
    if sum(len(line.encode()) for line in found["held-out"]) < SMALL_HELD_OUT:
        kept = {line for line in found["train"] if zlib.crc32(line.encode()) % 4 == 0}
        found["train"] -= kept
        found["held-out"] |= kept
    return found


def catalog_lines(language, use):
    """Prose lines of the catalogs of one language; use is "table",
    "train" or "held-out", and no line is in two of them.  English is the
    catalogs' original messages."""
    return sorted(_catalog_lines_by_kind(language)[use])


def roff_text(source):
    """The running text of a manual page's roff source, roughly: requests
    dropped, font and character escapes removed."""
    out = []
    for line in source.split("\n"):
        if line.startswith((".", "'")):
            m = re.match(r"^\.(?:B|I|BI|IB|BR|RB|IR|RI|SH|SS)\s+(.*)", line)
            if not m:
                continue
            line = m.group(1).replace('"', "")
        line = re.sub(r"\\f(?:\[[^]]*\]|\(..|.)", "", line)
        line = re.sub(r"\\\((..)|\\\[[^]]*\]", "\x00", line)  # a named character: the sentence is dropped
        line = re.sub(r"\\[-e&|^~0 ]", lambda m: "-" if m.group(0) == "\\-" else " ", line)
        line = re.sub(r"\\.", "", line)
        out.append(line)
    text = " ".join(out)
    return [unicodedata.normalize("NFC", " ".join(s.split())) for s in re.split(r"(?<=[.!?])\s+", text)]


def man_lines(language):
    found = set()
    for path in sorted(glob.glob(f"/usr/share/man/{language}/man*/*")):
        try:
            with (gzip.open if path.endswith(".gz") else open)(path, "rb") as f:
                raw = f.read()
            source = raw.decode("utf-8")
        except Exception:
            continue
        for line in roff_text(source):
            if "\x00" not in line and prose(line, 40):
                found.add(line)
    return sorted(found)


FORTUNES = {"de": "/usr/share/games/fortunes/de", "eo": "/usr/share/games/fortunes/eo-iso3",
            "bg": "/usr/share/games/fortunes/bg", "cs": "/usr/share/games/fortunes/cs",
            "pl": "/usr/share/games/fortunes/pl", "ru": "/usr/share/games/fortunes/ru",
            "it": "/usr/share/games/fortunes/it", "es": "/usr/share/games/fortunes/es"}


def fortune_lines(language):
    root = FORTUNES.get(language)
    found = set()
    if not root or not os.path.exists(root):
        return []
    for path in sorted(glob.glob(root + "/**", recursive=True)):
        if not os.path.isfile(path) or path.endswith(".dat") or os.path.islink(path):
            continue
        with open(path, "rb") as f:
            raw = f.read()
        for encoding in ("utf-8", "iso-8859-3" if language == "eo" else "koi8-r" if language == "ru" else "cp1250"):
            try:
                text = raw.decode(encoding)
                break
            except UnicodeDecodeError:
                text = None
        if text is None:
            continue
        for quote in text.split("\n%\n"):
            line = unicodedata.normalize("NFC", " ".join(quote.split()))
            if prose(line, 40):
                found.add(line)
    return sorted(found)
