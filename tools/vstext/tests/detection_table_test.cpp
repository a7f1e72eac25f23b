/*
 * detection_table_test.cpp - --type auto on genuine translated text.
 *
 * The sentences are message translations that Debian packages install
 * (data/detect, written by data/detect/collect.py).  At test time each
 * language is encoded with ICU in the sets that the types read, into samples
 * of about 200 bytes, 2 KB and 20 KB, three of each, starting at different
 * lines; lines a set cannot encode are left out.  A sample reads right when
 * the text vstext gives for it, read as the type detection chose, is the
 * sentences themselves.  The same samples are read as the type that ICU's
 * detector alone and uchardet alone would give, for comparison.
 *
 * The test prints the table and fails when detection reads less than 98 %
 * of the samples of 2 KB and more right, or less than 85 % of any family's
 * (80 % of a family read in a set named to the host kit).  With
 * VSTEXT_DETECT_CORPUS naming another folder of sentences (the held-out
 * corpus of bench/make_detect_corpus.py) it measures that one instead.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vs_text/hostkit/detect.h"
#include "session.h"
#include "support/vstext_run.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/prefixed_io.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::cli_test {
namespace {

using namespace vs_text::hostkit;

// These are lower bounds, not exact lengths: a sample grows by whole lines until it has at least
// this many bytes.
constexpr size_t kSizes[] = {200, 2000, 20000};
constexpr int kSamplesPerSize = 3;

// The name is more than a label: LineEnd picks the line end by it, so a new EBCDIC set must have a
// name that starts with 'EBCDIC'. The family decides which samples are judged together against the
// 85 % limit.
struct Encoding {
    const char *family;
    const char *name;       // for the table
    const char *icuName;    // the encoder; "" for the ones written here
    std::vector<const char *> languages;
};

const Encoding kEncodings[] = {
    {"Western", "windows-1252", "windows-1252", {"de", "fr", "es", "it", "pt", "nl", "sv", "da", "ca"}},
    {"Western", "ISO-8859-1", "ISO-8859-1", {"de", "fr", "es", "pt"}},
    {"Western", "ISO-8859-15", "ISO-8859-15", {"fr", "fi", "et"}},
    {"Western", "Mac Roman", "macintosh", {"de", "fr", "es", "it", "sv"}},
    {"Western", "IBM437", "ibm-437", {"de", "fr", "es", "sv", "fi"}},
    {"Western", "IBM850", "ibm-850", {"pt", "da", "nb", "fr", "de"}},
    {"Central European", "windows-1250", "windows-1250", {"cs", "pl", "hu", "sk", "sl", "hr", "ro"}},
    {"Central European", "ISO-8859-2", "ISO-8859-2", {"cs", "pl", "hu", "sk", "sl", "hr", "ro"}},
    {"Cyrillic", "windows-1251", "windows-1251", {"ru", "uk", "bg", "sr", "mk"}},
    {"Cyrillic", "KOI8-R", "KOI8-R", {"ru", "bg"}},
    {"Cyrillic", "KOI8-U", "KOI8-U", {"uk", "ru"}},
    {"Cyrillic", "ISO-8859-5", "ISO-8859-5", {"ru", "bg", "sr", "mk"}},
    {"Cyrillic", "IBM866", "ibm-866", {"ru", "bg"}},
    {"Greek", "windows-1253", "windows-1253", {"el"}},
    {"Greek", "ISO-8859-7", "ISO-8859-7", {"el"}},
    {"Turkish", "windows-1254", "windows-1254", {"tr"}},
    {"Turkish", "ISO-8859-9", "ISO-8859-9", {"tr"}},
    {"Baltic", "windows-1257", "windows-1257", {"lt", "lv", "et"}},
    {"Baltic", "ISO-8859-13", "ISO-8859-13", {"lt", "lv", "et"}},
    {"Esperanto", "ISO-8859-3", "ISO-8859-3", {"eo"}},
    {"Vietnamese", "windows-1258", "windows-1258", {"vi"}},
    {"Thai", "TIS-620", "TIS-620", {"th"}},
    {"Hebrew", "windows-1255", "windows-1255", {"he"}},
    {"Hebrew", "SI 960", "", {"he"}},
    {"Arabic", "windows-1256", "windows-1256", {"ar"}},
    {"Arabic", "ISO-8859-6", "ISO-8859-6", {"ar"}},
    {"Japanese", "Shift-JIS", "Shift_JIS", {"ja"}},
    {"Japanese", "EUC-JP", "EUC-JP", {"ja"}},
    {"Japanese", "ISO-2022-JP", "ISO-2022-JP", {"ja"}},
    {"Chinese", "GBK", "GBK", {"zh_CN"}},
    {"Chinese", "Big 5", "Big5", {"zh_TW"}},
    {"Korean", "EUC-KR", "EUC-KR", {"ko"}},
    {"Unicode", "UTF-8", "UTF-8", {"de", "ru", "ja", "ar", "el", "zh_CN", "ro", "fa", "th", "vi"}},
    {"Unicode", "UTF-16LE", "UTF-16LE", {"de", "ru", "ja", "ko", "el", "ar"}},
    {"Unicode", "UTF-16BE", "UTF-16BE", {"de", "ru", "ja", "ko", "el", "ar"}},
    {"EBCDIC", "EBCDIC 37", "ibm-37", {"en", "pt"}},
    {"EBCDIC", "EBCDIC 273", "ibm-273", {"de"}},
    {"EBCDIC", "EBCDIC 277", "ibm-277", {"da", "nb"}},
    {"EBCDIC", "EBCDIC 278", "ibm-278", {"sv", "fi"}},
    {"EBCDIC", "EBCDIC 280", "ibm-280", {"it"}},
    {"EBCDIC", "EBCDIC 284", "ibm-284", {"es"}},
    {"EBCDIC", "EBCDIC 285", "ibm-285", {"en"}},
    {"EBCDIC", "EBCDIC 297", "ibm-297", {"fr"}},
    {"EBCDIC", "EBCDIC 500", "ibm-500", {"fr", "de"}},
    {"EBCDIC", "EBCDIC 870", "ibm-870", {"pl", "cs", "hu"}},
    {"EBCDIC", "EBCDIC 871", "ibm-871", {"is"}},
    {"EBCDIC", "EBCDIC 1026", "ibm-1026", {"tr"}},
    {"ASCII", "US-ASCII", "US-ASCII", {"en"}},
};

// The folder of sentences: the table's own, or another one (such as the
// held-out corpus bench/make_detect_corpus.py writes) named by
// VSTEXT_DETECT_CORPUS, whose languages may be missing or short.
std::string CorpusFolder() {
    const char *other = std::getenv("VSTEXT_DETECT_CORPUS");
    return other ? other : VSTEXT_DETECT_CORPUS;
}

std::vector<std::string> CorpusLines(const std::string &language) {
    std::ifstream in(CorpusFolder() + "/" + language + ".txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// SI 960 from UTF-8: ASCII without the small letters, and the Hebrew letters
// in their place; false for a line with anything else.
bool EncodeSi960(const std::string &utf8, std::string &out) {
    UErrorCode err = U_ZERO_ERROR;
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so the byte count is room enough,
    // with one more for the closing zero.
    std::u16string units(utf8.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &err);
    if (U_FAILURE(err)) return false;
    for (int32_t i = 0; i < length; ++i) {
        char16_t c = units[static_cast<size_t>(i)];
        // The 27 letters from U+05D0 to U+05EA take the bytes 0x60 to 0x7A: the first becomes 0x60
        // and the last 0x60 + 26 = 0x7A. The next line refuses ASCII characters in that range,
        // because their bytes would read back as Hebrew.
        if (c >= 0x05D0 && c <= 0x05EA) out += static_cast<char>(0x60 + (c - 0x05D0));
        else if (c < 0x60 || (c > 0x7A && c < 0x80)) out += static_cast<char>(c);
        else return false;
    }
    return true;
}

std::u16string Utf16Of(const std::string &utf8) {
    UErrorCode err = U_ZERO_ERROR;
    std::u16string units(utf8.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &err);
    units.resize(U_SUCCESS(err) ? static_cast<size_t>(length) : 0);
    return units;
}

std::string Utf8Of(std::u16string_view units) {
    std::string out(units.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, units.data(), static_cast<int32_t>(units.size()),
                &err);
    out.resize(static_cast<size_t>(length));
    return out;
}

bool EncodeLine(const Encoding &e, const std::string &utf8, std::string &out);

// windows-1258 holds the vowels with their shapes (ă, ê, ơ) and sends the
// tone marks after them, as glibc's iconv writes it: a character the set
// lacks is decomposed, and its letter with the first mark tried as one.
bool EncodeWindows1258(const Encoding &e, const std::string &utf8, std::string &out) {
    Encoding plain = e;
    plain.name = "windows-1258 as it stands";
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&err);
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&err);
    for (char16_t c : Utf16Of(utf8)) {
        std::u16string one(1, c);
        if (EncodeLine(plain, Utf8Of(one), out)) continue;
        UChar parts[8];
        int32_t n = unorm2_getDecomposition(nfd, c, parts, 8, &err);
        if (U_FAILURE(err) || n < 2) return false;
        // The letter with one of its marks, where the set has that shape.
        std::u16string base(1, parts[0]), marks(parts + 1, parts + n);
        for (int32_t k = 1; k < n; ++k) {
            UChar32 shaped = unorm2_composePair(nfc, parts[0], parts[k]);
            std::string bytes;
            if (shaped < 0 || shaped > 0xFFFF || !EncodeLine(plain, Utf8Of(std::u16string(1, static_cast<char16_t>(shaped))), bytes))
                continue;
            base.assign(1, static_cast<char16_t>(shaped));
            marks.erase(static_cast<size_t>(k - 1), 1);
            break;
        }
        if (!EncodeLine(plain, Utf8Of(base), out) || (!marks.empty() && !EncodeLine(plain, Utf8Of(marks), out)))
            return false;
    }
    return true;
}

// One line in the set, without its line end; false when the set lacks a
// character of it.
bool EncodeLine(const Encoding &e, const std::string &utf8, std::string &out) {
    if (!*e.icuName) return EncodeSi960(utf8, out);
    if (std::string_view(e.name) == "windows-1258") return EncodeWindows1258(e, utf8, out);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter *)> to(ucnv_open(e.icuName, &err), ucnv_close);
    if (U_FAILURE(err)) return false;
    ucnv_setFromUCallBack(to.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    std::string bytes(utf8.size() * 4 + 16, '\0');
    std::u16string units(utf8.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &err);
    char *target = bytes.data();
    const UChar *source = units.data();
    ucnv_fromUnicode(to.get(), &target, bytes.data() + bytes.size(), &source, units.data() + length, nullptr, true,
                     &err);
    if (U_FAILURE(err)) return false;
    bytes.resize(static_cast<size_t>(target - bytes.data()));
    // ICU encodes some characters by a near one (a fallback); such a line
    // would not read back as written.
    std::u16string back(bytes.size() * 2 + 4, u'\0');
    ucnv_resetToUnicode(to.get());
    int32_t backLength = ucnv_toUChars(to.get(), back.data(), static_cast<int32_t>(back.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err) || back.compare(0, static_cast<size_t>(backLength), units.data(), static_cast<size_t>(length)) != 0)
        return false;
    out += bytes;
    return true;
}

// The line end is added after encoding, since CorpusLines strips it. The UTF-16 ends need an
// explicit length of 2, or the string would stop at the zero byte.
std::string LineEnd(const Encoding &e) {
    std::string name = e.name;
    if (name.rfind("EBCDIC", 0) == 0) return "\x15";
    if (name == "UTF-16LE") return std::string("\n\0", 2);
    if (name == "UTF-16BE") return std::string("\0\n", 2);
    return "\n";
}

// The encoding points into kEncodings, which lives as long as the program. size is the nominal
// size used for grouping, so bytes is usually somewhat longer.
struct Sample {
    const Encoding *encoding;
    std::string language;
    size_t size;
    std::string bytes;
    std::string text;  // what reading right gives
};

std::vector<Sample> MakeSamples() {
    std::vector<Sample> samples;
    for (const Encoding &e : kEncodings) {
        for (const char *language : e.languages) {
            std::vector<std::pair<std::string, std::string>> lines;  // encoded, UTF-8
            for (const std::string &line : CorpusLines(language)) {
                std::string encoded;
                if (EncodeLine(e, line, encoded)) lines.emplace_back(encoded + LineEnd(e), line + "\n");
            }
            if (lines.size() < 10) {
                if (std::getenv("VSTEXT_DETECT_CORPUS"))
                    std::printf("left out: %s in %s, only %zu lines encode\n", language, e.name, lines.size());
                else
                    ADD_FAILURE() << language << " in " << e.name << ": only " << lines.size() << " lines encode";
                continue;
            }
            for (size_t size : kSizes)
                for (int k = 0; k < kSamplesPerSize; ++k) {
                    Sample s{&e, language, size, "", ""};
                    for (size_t i = lines.size() * k / kSamplesPerSize; s.bytes.size() < size; ++i) {
                        s.bytes += lines[i % lines.size()].first;
                        s.text += lines[i % lines.size()].second;
                    }
                    samples.push_back(std::move(s));
                }
        }
    }
    return samples;
}

// How a sample is read: a type, and for little-endian UTF-16 without a mark
// the FF FE put before it.
struct Choice {
    int fileId = VW_TYPE_ANSI_8BIT;
    bool littleEndian = false;
    std::string charSetName = "";  // a set the host kit reads the bytes in
};

Choice FromName(const char *name) {
    std::string n = name ? name : "";
    for (char &c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == "UTF-8") return {VW_TYPE_UTF8, false};
    if (n == "UTF-16LE") return {VW_TYPE_UNICODE, true};
    if (n == "UTF-16BE" || n == "UTF-16") return {VW_TYPE_UNICODE, false};
    vs_text::hostkit::DetectorReading reading = vs_text::hostkit::ReadingForDetectorName(name);
    return {reading.fileId ? reading.fileId : VW_TYPE_ANSI_8BIT, false, reading.charSetName};
}

Choice IcuAlone(const std::string &bytes) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector *)> d(ucsdet_open(&err), ucsdet_close);
    // The detector keeps a pointer to the bytes instead of a copy, so they must stay unchanged
    // until the match has been read. Both rival detectors see at most the first 65536 bytes.
    ucsdet_setText(d.get(), bytes.data(), static_cast<int32_t>(std::min<size_t>(bytes.size(), 65536)), &err);
    const UCharsetMatch *m = ucsdet_detect(d.get(), &err);
    if (U_FAILURE(err) || !m) return {};
    return FromName(ucsdet_getName(m, &err));
}

Choice UchardetAlone(const std::string &bytes) {
    // uchardet_t is itself a pointer type, so the pointer is taken off it to give unique_ptr the
    // type it points to.
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> u(uchardet_new(), uchardet_delete);
    uchardet_handle_data(u.get(), bytes.data(), std::min<size_t>(bytes.size(), 65536));
    // The end of the data has to be announced before the name is asked for, as uchardet may settle
    // its answer only then.
    uchardet_data_end(u.get());
    return FromName(uchardet_get_charset(u.get()));
}

std::string ReadAs(const FilterLibrary &library, const std::string &path, Choice choice) {
    auto file = FileIo::Open(path);
    std::unique_ptr<PrefixedIo> marked;
    IoObject *io = file->io();
    if (choice.littleEndian) {
        marked = std::make_unique<PrefixedIo>(io, "\xFF\xFE");
        io = marked->io();
    }
    StringSink sink;
    TextCollector text(&sink);
    Document doc(library, io, choice.fileId, "sample", text);
    text.start(choice.charSetName.empty() ? doc.charSet() : NamedCharSetId(choice.charSetName));
    doc.readToEnd();
    text.finish();
    return sink.text;
}

// Counts of samples read right, by a key.
struct Tally {
    int total = 0;
    int ours = 0, icu = 0, uchardet = 0;
};

// The width of five fits '100.0', so the columns stay in line. An empty group gives 0.0 instead of
// a division by zero.
std::string Share(int part, int whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%5.1f", whole ? 100.0 * part / whole : 0.0);
    return text;
}

std::string TableRow(const std::string &label, const Tally &t) {
    char line[160];
    std::snprintf(line, sizeof line, "| %-28s | %5d | %s | %s | %s |\n", label.c_str(), t.total,
                  Share(t.ours, t.total).c_str(), Share(t.icu, t.total).c_str(), Share(t.uchardet, t.total).c_str());
    return line;
}

TEST(DetectionTable, ReadsGenuineTextRight) {
    auto library = FilterLibrary::Load(LibraryOptions{FilterLibraryPath(), false});
    TempDir dir;
    std::vector<Sample> samples = MakeSamples();
    std::map<std::string, Tally> byFamily, byEncoding, bySize;
    Tally overall, large;
    std::map<size_t, std::vector<double>> millis;
    std::vector<std::string> misses;
    for (const Sample &s : samples) {
        std::string path = dir / "sample";
        WriteFile(path, s.bytes);
        auto file = FileIo::Open(path);
        auto started = std::chrono::steady_clock::now();
        vs_text::hostkit::Detection found = vs_text::hostkit::DetectType(*file);
        millis[s.size].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        bool ours = ReadAs(*library, path, {found.fileId, found.littleEndianWithoutMark, found.charSetName}) == s.text;
        bool icu = ReadAs(*library, path, IcuAlone(s.bytes)) == s.text;
        bool uchardet = ReadAs(*library, path, UchardetAlone(s.bytes)) == s.text;
        if (!ours && std::getenv("VSTEXT_DETECT_DUMP"))  // a folder to keep the missed samples in
            WriteFile(std::string(std::getenv("VSTEXT_DETECT_DUMP")) + "/" + std::to_string(misses.size()) + ".txt",
                      s.bytes);
        if (!ours)
            misses.push_back(std::string(s.encoding->name) + " " + s.language + " " + std::to_string(s.size) +
                             ": " + std::to_string(found.fileId) + " (" + found.reason + ")");
        std::string sizeKey = std::to_string(s.size) + " B";
        std::string familySize = std::string(s.encoding->family) + (s.size >= 2000 ? ", 2 KB and up" : ", 200 B");
        for (Tally *t : {&byFamily[familySize], &byEncoding[s.encoding->name], &bySize[sizeKey], &overall}) {
            ++t->total;
            t->ours += ours;
            t->icu += icu;
            t->uchardet += uchardet;
        }
        if (s.size >= 2000) {
            ++large.total;
            large.ours += ours;
            large.icu += icu;
            large.uchardet += uchardet;
        }
    }
    std::string table = "| samples                      |     n |  ours |   ICU | uchardet |\n"
                        "|------------------------------|-------|-------|-------|-------|\n";
    for (const auto &[key, t] : bySize) table += TableRow(key, t);
    table += TableRow("all, 2 KB and up", large);
    table += TableRow("all", overall);
    for (const auto &[key, t] : byFamily) table += TableRow(key, t);
    for (const auto &[key, t] : byEncoding) table += TableRow(key, t);
    std::printf("%s", table.c_str());
    for (auto &[size, list] : millis) {
        std::sort(list.begin(), list.end());
        std::printf("detection time, %zu B samples: median %.3f ms, slowest %.3f ms\n", size, list[list.size() / 2],
                    list.back());
    }
    for (const std::string &m : misses) std::printf("miss: %s\n", m.c_str());
    EXPECT_GE(large.ours * 100, large.total * 98) << "overall at 2 KB and up";
    // The families the types read keep 85 %; those read in sets named to the
    // host kit 80 % (Estonian in ISO-8859-13 reads as ISO-8859-15 where its
    // quotes are the only bytes that differ).
    const std::vector<std::string> named = {"Baltic", "Esperanto", "Greek", "Thai", "Turkish", "Vietnamese"};
    for (const auto &[key, t] : byFamily) {
        if (key.find("2 KB and up") == std::string::npos) continue;
        bool isNamed = std::any_of(named.begin(), named.end(), [&key](const std::string &f) { return key.rfind(f, 0) == 0; });
        EXPECT_GE(t.ours * 100, t.total * (isNamed ? 80 : 85)) << key;
    }
}

// ---- Held-out samples, one table row per family ----

// Sentences of other kinds and sources than the table's (manual pages,
// fortunes, the catalogs the language models were not made from), as
// bench/make_detect_corpus.py gathers them, a few of each language.
std::vector<std::string> HeldOutLines(const std::string &language) {
    std::ifstream in(std::string(VSTEXT_DETECT_HELD_OUT) + "/" + language + ".txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// About size bytes of a language's held-out lines that the encoding holds,
// taken again from the first when they run out, and the text that reading
// them right gives.
Sample HeldOutSample(const Encoding &e, const std::string &language, size_t size) {
    Sample s{&e, language, size, "", ""};
    std::vector<std::pair<std::string, std::string>> lines;  // encoded, UTF-8
    for (const std::string &line : HeldOutLines(language)) {
        std::string encoded;
        if (EncodeLine(e, line, encoded)) lines.emplace_back(encoded + LineEnd(e), line + "\n");
    }
    for (size_t i = 0; !lines.empty() && s.bytes.size() < size; ++i) {
        s.bytes += lines[i % lines.size()].first;
        s.text += lines[i % lines.size()].second;
    }
    return s;
}

TEST(DetectionTable, HeldOutSamplesOfEachFamily) {
    struct Row {
        const char *family;
        Encoding encoding;
        const char *language;
        size_t size;
    };
    const Row rows[] = {
        {"Western", {"", "windows-1252", "windows-1252", {}}, "nl", 2000},
        {"Western", {"", "ISO-8859-15", "ISO-8859-15", {}}, "fr", 2000},
        {"Western", {"", "IBM850", "ibm-850", {}}, "pt", 2000},
        {"Western", {"", "Mac Roman", "macintosh", {}}, "it", 2000},
        {"Western", {"", "IBM437", "ibm-437", {}}, "it", 2000},
        {"Western", {"", "ISO-8859-15", "ISO-8859-15", {}}, "nl", 2000},
        {"Central European", {"", "windows-1250", "windows-1250", {}}, "ro", 2000},
        {"Central European", {"", "ISO-8859-2", "ISO-8859-2", {}}, "cs", 2000},
        {"Cyrillic", {"", "ISO-8859-5", "ISO-8859-5", {}}, "bg", 2000},
        {"Cyrillic", {"", "KOI8-U", "KOI8-U", {}}, "uk", 2000},
        {"Cyrillic", {"", "IBM866", "ibm-866", {}}, "ru", 200},
        {"Greek", {"", "ISO-8859-7", "ISO-8859-7", {}}, "el", 2000},
        {"Greek", {"", "windows-1253", "windows-1253", {}}, "el", 200},
        {"Turkish", {"", "windows-1254", "windows-1254", {}}, "tr", 2000},
        {"Turkish", {"", "ISO-8859-9", "ISO-8859-9", {}}, "tr", 200},
        {"Baltic", {"", "windows-1257", "windows-1257", {}}, "lt", 2000},
        {"Baltic", {"", "ISO-8859-13", "ISO-8859-13", {}}, "lv", 2000},
        {"Esperanto", {"", "ISO-8859-3", "ISO-8859-3", {}}, "eo", 2000},
        {"Vietnamese", {"", "windows-1258", "windows-1258", {}}, "vi", 2000},
        {"Thai", {"", "TIS-620", "TIS-620", {}}, "th", 2000},
        {"Arabic", {"", "ISO-8859-6", "ISO-8859-6", {}}, "ar", 2000},
        {"EBCDIC", {"", "EBCDIC 1026", "ibm-1026", {}}, "tr", 2000},
        {"EBCDIC", {"", "EBCDIC 500", "ibm-500", {}}, "de", 200},
    };
    auto library = FilterLibrary::Load(LibraryOptions{FilterLibraryPath(), false});
    TempDir dir;
    for (const Row &row : rows) {
        Sample s = HeldOutSample(row.encoding, row.language, row.size);
        ASSERT_GE(s.bytes.size(), row.size) << row.encoding.name << " " << row.language;
        std::string path = dir / "sample";
        WriteFile(path, s.bytes);
        auto file = FileIo::Open(path);
        vs_text::hostkit::Detection found = vs_text::hostkit::DetectType(*file);
        EXPECT_EQ(ReadAs(*library, path, {found.fileId, found.littleEndianWithoutMark, found.charSetName}), s.text)
            << row.family << ": " << row.encoding.name << " " << row.language << " " << row.size << " read as "
            << found.fileId << " (" << found.reason << ")";
    }
}

// ---- Sets that read the first bytes alike ----

// Past 4 KiB of lines that several sets read alike comes the one line with
// a byte they read differently; the set that reads that line best is the
// file's.  Each pair of sets is tried both ways.
TEST(DetectionTable, TellsApartSetsByTheBytesTheyReadDifferentlyFurtherOn) {
    struct Case {
        Encoding encoding;
        const char *common;   // a line every set of the pair reads alike
        const char *telling;  // a line with a byte they read differently
    };
    const char *greek = "Η γλώσσα είναι ελληνική και το κείμενο είναι μακρύ.";
    const char *greekAlpha = "Άλλος ένας φίλος ήρθε.";  // Ά: 0xA2 in windows-1253, 0xB6 in ISO-8859-7
    const char *english = "The value of the variable is read when the shell starts.";
    const char *dollars = "Disables processing of the $ENV file first.";  // $: 0x5B in page 37, 0x4A in page 285
    const char *estonian = "Jää, õun ja üks öö on eesti keeles lihtsad sõnad.";
    const char *caron = "Uus šifri ja žürii.";  // š ž: 0x9A 0x9E in windows-1252, 0xA8 0xB8 in ISO-8859-15
    const Case cases[] = {
        {{"", "windows-1253", "windows-1253", {}}, greek, greekAlpha},
        {{"", "ISO-8859-7", "ISO-8859-7", {}}, greek, greekAlpha},
        {{"", "EBCDIC 285", "ibm-285", {}}, english, dollars},
        {{"", "EBCDIC 37", "ibm-37", {}}, english, dollars},
        {{"", "ISO-8859-15", "ISO-8859-15", {}}, estonian, caron},
        {{"", "windows-1252", "windows-1252", {}}, estonian, caron},
    };
    auto library = FilterLibrary::Load(LibraryOptions{FilterLibraryPath(), false});
    TempDir dir;
    for (const Case &c : cases) {
        std::string bytes, text, common, telling;
        ASSERT_TRUE(EncodeLine(c.encoding, c.common, common) && EncodeLine(c.encoding, c.telling, telling)) << c.encoding.name;
        while (bytes.size() < 6000) {
            bytes += common + LineEnd(c.encoding);
            text += std::string(c.common) + "\n";
        }
        bytes += telling + LineEnd(c.encoding);
        text += std::string(c.telling) + "\n";
        std::string path = dir / "tied";
        WriteFile(path, bytes);
        auto file = FileIo::Open(path);
        vs_text::hostkit::Detection found = vs_text::hostkit::DetectType(*file);
        std::string read = ReadAs(*library, path, {found.fileId, found.littleEndianWithoutMark, found.charSetName});
        EXPECT_EQ(read.substr(read.size() - std::min(read.size(), std::strlen(c.telling) + 1)), std::string(c.telling) + "\n")
            << c.encoding.name << ": read as " << found.fileId << " " << found.charSetName << " (" << found.reason << ")";
        EXPECT_EQ(read, text) << c.encoding.name;
    }
}

// ---- A few double-byte characters in a page of ASCII ----

// Two Shift-JIS characters after a paragraph of English: too few for either
// detector to name the set, and every single-byte reading of them has a
// byte that is no character, while Shift-JIS reads them cleanly.
TEST(DetectionTable, ReadsAFewDoubleByteCharactersInAPageOfAscii) {
    const std::string english = "When creating or updating an index, mandb will warn of bad ROFF .so requests, bogus manual "
                                "page filenames and manual pages from which the whatis cannot be parsed.\n";
    const std::string line = "\x90\xE0\x96\xBE mandb is used to initialise or manually update index database caches.\n";
    auto library = FilterLibrary::Load(LibraryOptions{FilterLibraryPath(), false});
    TempDir dir;
    std::string path = dir / "few";
    WriteFile(path, english + line);
    auto file = FileIo::Open(path);
    vs_text::hostkit::Detection found = vs_text::hostkit::DetectType(*file);
    EXPECT_EQ(ReadAs(*library, path, {found.fileId, found.littleEndianWithoutMark, found.charSetName}),
              english + "説明" + line.substr(4))
        << found.fileId << " (" << found.reason << ")";
}

// ---- Text whose first 8-bit byte is far into the file ----

TEST(DetectionTable, FindsTheFirstEightBitTextWhereverItIs) {
    struct Case {
        size_t englishBytes;  // of ASCII before the first 8-bit byte
        Encoding encoding;
        const char *language;
    };
    const Case cases[] = {
        {5 * 1000, {"", "ISO-8859-7", "ISO-8859-7", {}}, "el"},
        {100 * 1000, {"", "windows-1250", "windows-1250", {}}, "ro"},
        {100 * 1000, {"", "UTF-8", "UTF-8", {}}, "th"},
        {10 * 1000 * 1000, {"", "KOI8-U", "KOI8-U", {}}, "uk"},
    };
    auto library = FilterLibrary::Load(LibraryOptions{FilterLibraryPath(), false});
    TempDir dir;
    const std::string english = "The quick brown fox jumps over the lazy dog, and the dog does not mind at all.\n";
    for (const Case &c : cases) {
        Sample foreign = HeldOutSample(c.encoding, c.language, 2000);
        std::string bytes, text;
        while (bytes.size() + english.size() <= c.englishBytes) bytes += english;
        bytes.append(c.englishBytes - bytes.size(), ' ');  // the first 8-bit byte at exactly englishBytes
        text = bytes;
        bytes += foreign.bytes;
        text += foreign.text;
        std::string path = dir / "long";
        WriteFile(path, bytes);
        auto file = FileIo::Open(path);
        vs_text::hostkit::Detection found = vs_text::hostkit::DetectType(*file);
        std::string read = ReadAs(*library, path, {found.fileId, found.littleEndianWithoutMark, found.charSetName});
        EXPECT_TRUE(read == text) << c.englishBytes << " " << c.encoding.name << ": read as " << found.fileId << " ("
                                  << found.reason << "), ends " << read.substr(read.size() - std::min<size_t>(read.size(), 200));
    }
}

}  // namespace
}  // namespace vs_text::cli_test
