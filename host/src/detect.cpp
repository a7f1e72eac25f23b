/*
 * detect.cpp - the --type auto rules, in their order (see detect.h).
 *
 * Every rule looks at the same first 64 KiB (no more is read).  The
 * detectors see its first kDetectorSample bytes and the readings of rules 3
 * and 4 are judged on the first kJudgedSize: that is plenty to tell the sets
 * apart (the detection table test shows it) and keeps a file's detection to
 * a few milliseconds.  The detectors are asked only for text with bytes
 * above 0x7F or escapes, and ICU's, which costs several times more than
 * uchardet, only when uchardet's answer leaves no plausible reading.
 */
#include "vs_text/hostkit/detect.h"

#include <unicode/uchar.h>
#include <unicode/ucsdet.h>
#include <unicode/utf8.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "ascii_case.h"
#include "field_name.h"
#include "reading_judge.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

namespace {

constexpr size_t kJudgedSize = 4 * 1024;
constexpr size_t kDetectorSample = 4 * 1024;  // what uchardet and ICU's detector see
constexpr int kMinimumConfidence = 10;
// A reading this plausible needs no second opinion: right readings of real
// text weigh a few thousandths (a foreign word, a name in capitals), wrong
// ones a few hundredths and more.
constexpr double kPlausible = 0.005;
// Readings whose penalties differ by less than this are a tie.
constexpr double kTieMargin = 0.0015;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Percent(size_t part, size_t whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

std::string Penalty(double penalty) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", penalty);
    return text;
}

Detection Decided(int fileId, std::string reason) {
    Detection found;
    found.fileId = fileId;
    found.reason = std::move(reason);
    return found;
}

// ---- Rule 1: marks, UTF-8, mail ----

std::optional<Detection> DetectMark(std::string_view head) {
    if (StartsWith(head, "\xFF\xFE")) return Decided(VW_TYPE_UNICODE, "byte-order signature FF FE (UTF-16, little-endian)");
    if (StartsWith(head, "\xFE\xFF")) return Decided(VW_TYPE_UNICODE, "byte-order signature FE FF (UTF-16, big-endian)");
    if (StartsWith(head, "\xEF\xBB\xBF")) return Decided(VW_TYPE_UTF8, "UTF-8 signature EF BB BF");
    return std::nullopt;
}

// Header fields that only mail and news put at the top of a file.
// A MIME entity saved alone (a part, a multipart body) has only these two;
// they are the evidence when no mail field is there.
constexpr std::array<std::string_view, 2> kMimeFields = {"content-type", "content-transfer-encoding"};
constexpr std::array<std::string_view, 8> kMailFields = {
    "received", "from", "message-id", "mime-version", "return-path", "delivered-to", "newsgroups", "path"};

// True when name, in any case, is one of fields (written in lower case).
template <size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N> &fields) {
    for (std::string_view field : fields)
        if (detail::EqualsAsciiLower(name, field)) return true;
    return false;
}

// Takes the next line of text from at (without its line end); false at the
// end of text.
bool NextLine(std::string_view text, size_t &at, std::string_view &line) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

// ---- Rule 2: UTF-16 without a mark ----

struct WideCounts {
    size_t units = 0;
    size_t zeroFirst = 0, zeroSecond = 0;  // zero bytes in the first and second half of the units
    size_t lineEndsLe = 0, lineEndsBe = 0; // 0A 00 and 00 0A units
};

WideCounts CountWide(std::string_view head) {
    WideCounts n;
    n.units = head.size() / 2;
    for (size_t i = 0; i + 1 < head.size(); i += 2) {
        unsigned char a = static_cast<unsigned char>(head[i]), b = static_cast<unsigned char>(head[i + 1]);
        n.zeroFirst += a == 0;
        n.zeroSecond += b == 0;
        n.lineEndsLe += a == 0x0A && b == 0;
        n.lineEndsBe += a == 0 && b == 0x0A;
    }
    return n;
}

std::optional<Detection> DetectWide(std::string_view head, bool wholeFile) {
    WideCounts n = CountWide(head);
    size_t zeros = n.zeroFirst + n.zeroSecond;
    if (n.units == 0 || zeros == 0 || zeros * 50 < n.units) return std::nullopt;
    // A line end counts for more than a zero byte: it tells the order even in
    // text whose characters all have both bytes set.
    size_t le = n.zeroSecond + 4 * n.lineEndsLe, be = n.zeroFirst + 4 * n.lineEndsBe;
    bool little = le > 3 * be;
    if (!little && be <= 3 * le) return std::nullopt;
    Reading reading = DecodeWith(little ? "UTF-16LE" : "UTF-16BE", head.substr(0, kJudgedSize & ~size_t{1}),
                                 !wholeFile || head.size() > kJudgedSize);
    Verdict verdict = JudgeReading(reading);
    if (verdict.controls * 50 > reading.text.size()) return std::nullopt;  // binary data, not text
    Detection found = Decided(VW_TYPE_UNICODE, "");
    size_t zeroHalf = little ? n.zeroSecond : n.zeroFirst;
    size_t lineEnds = little ? n.lineEndsLe : n.lineEndsBe;
    found.reason = std::string("UTF-16 without a byte-order mark, ") + (little ? "little" : "big") +
                   "-endian: the " + (little ? "second" : "first") + " byte is zero in " +
                   Percent(zeroHalf, n.units) + " of the code units, " + std::to_string(lineEnds) +
                   " line ends " + (little ? "0A 00" : "00 0A");
    found.littleEndianWithoutMark = little;
    return found;
}

// ---- Readings: the candidate sets ----

enum class Family { Western, Central, Cyrillic, Hebrew, Arabic, SevenBit, Japanese, Chinese, Korean, Ebcdic };

struct Candidate {
    int fileId;
    const char *icuName;  // the converter that reads it
    const char *label;    // for the reasons
    Family family;
    bool multibyte;       // double-byte or escape sequences
};

constexpr Candidate kCandidates[] = {
    {VW_TYPE_ANSI_8BIT, "windows-1252", "windows-1252", Family::Western, false},
    {VW_TYPE_MAC_8BIT, "macintosh", "Mac Roman", Family::Western, false},
    {VW_TYPE_ASCII_8BIT, "ibm-437", "IBM437", Family::Western, false},
    {VW_TYPE_CENTRAL_EUROPEAN, "windows-1250", "windows-1250", Family::Central, false},
    {VW_TYPE_LATIN2, "ISO-8859-2", "ISO-8859-2", Family::Central, false},
    {VW_TYPE_CYRILLIC_1251, "windows-1251", "windows-1251", Family::Cyrillic, false},
    {VW_TYPE_CYRILLIC_KOI8R, "KOI8-R", "KOI8-R", Family::Cyrillic, false},
    {VW_TYPE_HEBREW, "windows-1255", "windows-1255", Family::Hebrew, false},
    {VW_TYPE_ARABIC, "windows-1256", "windows-1256", Family::Arabic, false},
    {VW_TYPE_7BIT_TEXT, "US-ASCII", "US-ASCII", Family::SevenBit, false},
    {VW_TYPE_HEBREW_7BIT, kSi960Name, "SI 960 (7-bit Hebrew)", Family::SevenBit, false},
    {VW_TYPE_SHIFT_JIS, "windows-932", "Shift-JIS", Family::Japanese, true},
    {VW_TYPE_JAPANESE_EUC, "EUC-JP", "EUC-JP", Family::Japanese, true},
    {VW_TYPE_JAPANESE_JIS, "ISO-2022-JP", "ISO-2022-JP", Family::Japanese, true},
    {VW_TYPE_CHINESE_GB, "windows-936", "GBK", Family::Chinese, true},
    {VW_TYPE_CHINESE_BIG5, "windows-950", "Big 5", Family::Chinese, true},
    {VW_TYPE_KOREAN_HANGUL, "windows-949", "Korean (code page 949)", Family::Korean, true},
    {VW_TYPE_EBCDIC_37, "ibm-37", "EBCDIC 37", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_273, "ibm-273", "EBCDIC 273", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_277, "ibm-277", "EBCDIC 277", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_278, "ibm-278", "EBCDIC 278", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_280, "ibm-280", "EBCDIC 280", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_284, "ibm-284", "EBCDIC 284", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_285, "ibm-285", "EBCDIC 285", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_297, "ibm-297", "EBCDIC 297", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_500, "ibm-500", "EBCDIC 500", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_870, "ibm-870", "EBCDIC 870", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_871, "ibm-871", "EBCDIC 871", Family::Ebcdic, false},
    {VW_TYPE_EBCDIC_1026, "ibm-1026", "EBCDIC 1026", Family::Ebcdic, false},
};

const Candidate *CandidateOf(int fileId) {
    for (const Candidate &c : kCandidates)
        if (c.fileId == fileId) return &c;
    return nullptr;
}

// What the detectors answer, and the type whose set reads it (or the
// nearest one: the sets no type reads go to their family's first type).
struct DetectorName {
    const char *name;
    int fileId;
};

constexpr DetectorName kDetectorNames[] = {
    {"windows-1252", VW_TYPE_ANSI_8BIT},    {"iso-8859-1", VW_TYPE_ANSI_8BIT},
    {"iso-8859-15", VW_TYPE_ANSI_8BIT},     {"ascii", VW_TYPE_ANSI_8BIT},
    {"us-ascii", VW_TYPE_ANSI_8BIT},        {"iso-8859-3", VW_TYPE_ANSI_8BIT},
    {"iso-8859-4", VW_TYPE_ANSI_8BIT},      {"iso-8859-9", VW_TYPE_ANSI_8BIT},
    {"windows-1254", VW_TYPE_ANSI_8BIT},    {"iso-8859-10", VW_TYPE_ANSI_8BIT},
    {"iso-8859-13", VW_TYPE_ANSI_8BIT},     {"iso-8859-16", VW_TYPE_ANSI_8BIT},
    {"windows-1257", VW_TYPE_ANSI_8BIT},    {"windows-1258", VW_TYPE_ANSI_8BIT},
    {"iso-8859-7", VW_TYPE_ANSI_8BIT},      {"windows-1253", VW_TYPE_ANSI_8BIT},
    {"macintosh", VW_TYPE_MAC_8BIT},        {"mac-roman", VW_TYPE_MAC_8BIT},
    {"ibm437", VW_TYPE_ASCII_8BIT},         {"ibm850", VW_TYPE_ASCII_8BIT},
    {"iso-8859-2", VW_TYPE_LATIN2},         {"windows-1250", VW_TYPE_CENTRAL_EUROPEAN},
    {"mac-centraleurope", VW_TYPE_CENTRAL_EUROPEAN}, {"ibm852", VW_TYPE_CENTRAL_EUROPEAN},
    {"windows-1251", VW_TYPE_CYRILLIC_1251}, {"iso-8859-5", VW_TYPE_CYRILLIC_1251},
    {"ibm855", VW_TYPE_CYRILLIC_1251},      {"ibm866", VW_TYPE_CYRILLIC_1251},
    {"mac-cyrillic", VW_TYPE_CYRILLIC_1251}, {"koi8-r", VW_TYPE_CYRILLIC_KOI8R},
    {"koi8-u", VW_TYPE_CYRILLIC_KOI8R},     {"windows-1255", VW_TYPE_HEBREW},
    {"iso-8859-8", VW_TYPE_HEBREW},         {"iso-8859-8-i", VW_TYPE_HEBREW},
    {"windows-1256", VW_TYPE_ARABIC},       {"iso-8859-6", VW_TYPE_ARABIC},
    {"shift_jis", VW_TYPE_SHIFT_JIS},       {"euc-jp", VW_TYPE_JAPANESE_EUC},
    {"iso-2022-jp", VW_TYPE_JAPANESE_JIS},  {"gb18030", VW_TYPE_CHINESE_GB},
    {"gb2312", VW_TYPE_CHINESE_GB},         {"gbk", VW_TYPE_CHINESE_GB},
    {"big5", VW_TYPE_CHINESE_BIG5},         {"euc-tw", VW_TYPE_CHINESE_BIG5},
    {"euc-kr", VW_TYPE_KOREAN_HANGUL},      {"uhc", VW_TYPE_KOREAN_HANGUL},
    {"iso-2022-kr", VW_TYPE_KOREAN_HANGUL},
};

// One candidate's reading and how it was judged.
struct Weighed {
    const Candidate *candidate;
    Reading reading;
    Verdict verdict;
};

Weighed Weigh(const Candidate &c, std::string_view head, bool wholeFile) {
    bool more = !wholeFile || head.size() > kJudgedSize;
    Reading reading = DecodeWith(c.icuName, head.substr(0, kJudgedSize), more);
    Verdict verdict = JudgeReading(reading);
    return {&c, std::move(reading), verdict};
}

std::string WhatIsOdd(const Verdict &v) {
    std::string odd;
    auto add = [&odd](size_t n, const char *what) {
        if (n) odd += (odd.empty() ? "" : ", ") + std::to_string(n) + " " + what;
    };
    add(v.controls, "bytes that are no character");
    add(v.symbolsInWords, "symbols inside words");
    add(v.symbols, "symbols");
    add(v.foreignLetters, "letters outside the main alphabet");
    add(v.mixedWords, "words of mixed alphabets");
    add(v.accentedWords, "words mostly of accented letters");
    add(v.innerCapitals, "capitals inside words");
    add(v.extraCapitals, "capitals beyond the small letters");
    return odd.empty() ? "" : " (" + odd + ")";
}

// The most plausible of the readings, the earlier one on a tie; the
// runner-up is the best reading whose text differs from the winner's.
void Choose(std::vector<Weighed> &weighed, Detection &found, const std::string &evidence) {
    size_t best = 0;
    for (size_t i = 1; i < weighed.size(); ++i)
        if (weighed[i].verdict.penalty < weighed[best].verdict.penalty) best = i;
    // Readings this close are as plausible to the judge: the detectors'
    // order, which knows the languages, decides between them.
    for (size_t i = 0; i < best; ++i)
        if (weighed[i].verdict.penalty <= weighed[best].verdict.penalty + kTieMargin) {
            best = i;
            break;
        }
    // ANSI 8 bit, the default, when it reads the same text.
    for (size_t i = 0; i < weighed.size(); ++i)
        if (weighed[i].candidate->fileId == VW_TYPE_ANSI_8BIT && weighed[i].reading.text == weighed[best].reading.text)
            best = i;
    const Weighed &w = weighed[best];
    found.fileId = w.candidate->fileId;
    found.reason = std::string("the most plausible of ") + std::to_string(weighed.size()) + " readings: " +
                   w.candidate->label + ", penalty " + Penalty(w.verdict.penalty) + WhatIsOdd(w.verdict) + evidence;
    std::optional<size_t> second;
    for (size_t i = 0; i < weighed.size(); ++i) {
        if (i == best || weighed[i].reading.text == w.reading.text) continue;
        if (!second || weighed[i].verdict.penalty < weighed[*second].verdict.penalty) second = i;
    }
    if (!second) return;
    const Weighed &r = weighed[*second];
    found.runnerUpId = r.candidate->fileId;
    found.runnerUpReason = std::string(r.candidate->label) + ", penalty " + Penalty(r.verdict.penalty) + WhatIsOdd(r.verdict);
}

// ---- Rule 3: EBCDIC ----

bool IsEbcdicLetter(unsigned char b) {
    unsigned low = b & 0x0F, high = b >> 4;
    if (high == 0x8 || high == 0x9 || high == 0xC || high == 0xD) return low >= 1 && low <= 9;
    if (high == 0xA || high == 0xE) return low >= 2 && low <= 9;
    return false;
}

// The letters beyond ASCII of the languages each national EBCDIC page is
// made for, and the commonest short words of those languages.  The pages put
// the letters a to z in the same places and differ in the national letters,
// so the words tell the language in any page's reading, and the language
// tells the page; the letters weigh in where several pages serve it.
struct NationalPage {
    int fileId;
    std::u16string_view letters;  // small letters beyond ASCII
    std::vector<std::string_view> words;
};

const std::vector<NationalPage> &NationalPages() {
    static const std::vector<NationalPage> pages = {
        {VW_TYPE_EBCDIC_37, u"ãõçáéíóúâêôàü",
         {"the", "and", "of", "to", "is", "not", "for", "in", "be", "file", "with", "that", "this", "cannot", "de",
          "que", "para", "um", "uma", "ser", "em", "os", "com", "ficheiro", "arquivo"}},
        {VW_TYPE_EBCDIC_285, u"", {"the", "and", "of", "to", "is", "not", "for", "in", "be", "file", "with", "that", "this", "cannot"}},
        {VW_TYPE_EBCDIC_273, u"äöüß",
         {"der", "die", "das", "und", "ist", "nicht", "ein", "eine", "zu", "den", "von", "mit", "werden", "kann",
          "konnte", "wird", "sie", "des", "auf", "datei"}},
        {VW_TYPE_EBCDIC_277, u"æøåé",
         {"og", "er", "ikke", "en", "til", "af", "med", "kan", "den", "det", "som", "eller", "fil", "filen", "ei",
          "av", "et", "der", "kunne", "skal"}},
        {VW_TYPE_EBCDIC_278, u"äöåé",
         {"och", "inte", "att", "en", "till", "av", "med", "kan", "den", "det", "som", "eller", "fil", "filen",
          "ja", "ei", "tai", "voi", "ole", "tiedosto", "tiedostoa", "on"}},
        {VW_TYPE_EBCDIC_280, u"àèéìòù",
         {"il", "di", "che", "non", "la", "per", "un", "una", "del", "della", "dei", "impossibile", "file", "da", "le", "in"}},
        {VW_TYPE_EBCDIC_284, u"ñáéíóúü",
         {"de", "la", "el", "que", "no", "en", "los", "las", "para", "una", "por", "del", "se", "archivo", "puede"}},
        {VW_TYPE_EBCDIC_297, u"àâçéèêëîïôùûüÿœæ",
         {"le", "la", "les", "de", "des", "et", "est", "pas", "une", "pour", "du", "un", "fichier", "ne", "impossible"}},
        {VW_TYPE_EBCDIC_500, u"äöüàâçéèêëîïôùû", {}},
        {VW_TYPE_EBCDIC_870, u"ąćęłńóśźżčďěňřšťůžáéíóúýőűäöüĺľŕăâîşţ",
         {"nie", "jest", "lub", "oraz", "przez", "pliku", "se", "je", "pro", "nebo", "soubor", "nelze", "pokud",
          "nem", "egy", "hogy", "nincs", "vagy", "sa", "pre", "alebo", "ni", "za", "ali", "datoteke"}},
        {VW_TYPE_EBCDIC_871, u"þðæöáéíóúý", {"og", "er", "ekki", "til", "sem", "skrá", "um", "fyrir", "eda", "vid"}},
        {VW_TYPE_EBCDIC_1026, u"çğıöşü",
         {"bir", "ve", "bu", "ile", "dosya", "olarak", "veya", "ya", "yok", "var", "olan", "en", "daha"}},
    };
    return pages;
}

const NationalPage *PageOf(int fileId) {
    for (const NationalPage &p : NationalPages())
        if (p.fileId == fileId) return &p;
    return nullptr;
}

// Letters beyond ASCII that the page's languages use, less those they do not.
double NationalFit(const Weighed &w) {
    const NationalPage *page = PageOf(w.candidate->fileId);
    double fit = 0;
    for (char16_t c : w.reading.text) {
        if (c < 0x80 || !u_isalpha(c)) continue;
        bool theirs = page && page->letters.find(static_cast<char16_t>(u_tolower(c))) != std::u16string_view::npos;
        fit += theirs ? 1 : -1;
    }
    return fit;
}

// How many of the reading's words are common words of the page's languages.
size_t CommonWords(const std::u16string &text, const NationalPage &page) {
    size_t hits = 0;
    std::string word;
    auto endWord = [&] {
        if (!word.empty() && std::find(page.words.begin(), page.words.end(), word) != page.words.end()) ++hits;
        word.clear();
    };
    for (char16_t c : text) {
        if (c < 0x80 && std::isalpha(c)) word += static_cast<char>(std::tolower(c));
        else if (c < 0x80 || !u_isalpha(c)) endWord();
        else word += '?';  // a national letter: the word is none of the ASCII ones
    }
    endWord();
    return hits;
}

std::optional<Detection> DetectEbcdic(std::string_view head, bool wholeFile) {
    size_t spaces = 0, asciiSpaces = 0, letters = 0, digits = 0, controls = 0;
    for (char ch : head) {
        auto b = static_cast<unsigned char>(ch);
        spaces += b == 0x40;
        asciiSpaces += b == 0x20;
        letters += IsEbcdicLetter(b);
        digits += b >= 0xF0 && b <= 0xF9;
        bool lineOrTab = b == 0x05 || b == 0x0C || b == 0x0D || b == 0x15 || b == 0x25;
        controls += b < 0x40 && !lineOrTab;
    }
    size_t n = head.size();
    if (n == 0 || spaces * 20 < n || (spaces + letters + digits) * 10 < n * 6 || controls * 100 > n ||
        asciiSpaces * 4 > spaces)
        return std::nullopt;
    std::vector<Weighed> weighed;
    for (const Candidate &c : kCandidates)
        if (c.family == Family::Ebcdic) weighed.push_back(Weigh(c, head, wholeFile));
    // The language by its common words (any reading will do: they are ASCII
    // letters); the pages of the best-matched languages stay in the running.
    std::vector<size_t> hits;
    size_t most = 0;
    for (const Weighed &w : weighed) {
        const NationalPage *page = PageOf(w.candidate->fileId);
        hits.push_back(page ? CommonWords(weighed[0].reading.text, *page) : 0);
        most = std::max(most, hits.back());
    }
    std::vector<Weighed> running;
    for (size_t i = 0; i < weighed.size(); ++i) {
        bool international = weighed[i].candidate->fileId == VW_TYPE_EBCDIC_500;
        if (most >= 3 && hits[i] * 4 < most * 3 && !international) continue;
        running.push_back(std::move(weighed[i]));
        // A page whose languages use the national letters it reads gains by
        // them; one that reads letters its languages lack loses.
        Weighed &w = running.back();
        w.verdict.penalty -= 0.5 * NationalFit(w) / static_cast<double>(std::max<size_t>(w.reading.bytes, 1));
    }
    weighed = std::move(running);
    Detection found;
    Choose(weighed, found, "; EBCDIC by " + Percent(spaces, n) + " spaces 0x40 and " +
                               Percent(letters, n) + " bytes in the EBCDIC letter ranges");
    return found;
}

// ---- Rule 4: the detectors' candidates ----

struct UchardetCloser {
    void operator()(uchardet_t u) const { uchardet_delete(u); }
};
struct IcuDetectorCloser {
    void operator()(UCharsetDetector *d) const { ucsdet_close(d); }
};

struct DetectorAnswers {
    std::string uchardetName;                // "" when it found nothing
    int uchardetType = 0;
    bool icuAsked = false;
    std::vector<std::pair<std::string, int>> icu;  // names and confidences, best first
    std::vector<int> icuTypes;               // the same, mapped; 0 for sets no type reads
};

void AskUchardet(std::string_view sample, DetectorAnswers &answers) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetCloser> u(uchardet_new());
    if (!u || uchardet_handle_data(u.get(), sample.data(), sample.size()) != 0) return;
    uchardet_data_end(u.get());
    const char *name = uchardet_get_charset(u.get());
    if (!name || !*name) return;
    answers.uchardetName = name;
    answers.uchardetType = TypeForDetectorName(name);
}

// ICU's detector costs more than uchardet: it is opened only when
// uchardet's answer has not settled the question.
void AskIcu(std::string_view sample, DetectorAnswers &answers) {
    answers.icuAsked = true;
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, IcuDetectorCloser> icu(ucsdet_open(&err));
    if (U_FAILURE(err)) return;
    ucsdet_setText(icu.get(), sample.data(), static_cast<int32_t>(sample.size()), &err);
    int32_t count = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(icu.get(), &count, &err);
    for (int32_t i = 0; U_SUCCESS(err) && i < count && answers.icu.size() < 3; ++i) {
        const char *name = ucsdet_getName(matches[i], &err);
        int confidence = ucsdet_getConfidence(matches[i], &err);
        if (U_FAILURE(err) || !name || confidence < kMinimumConfidence) continue;
        if (StartsWith(name, "UTF-16") || StartsWith(name, "UTF-32")) continue;  // rule 2 has judged those
        answers.icu.emplace_back(name, confidence);
        answers.icuTypes.push_back(TypeForDetectorName(name));
    }
}

std::string SaidBy(const DetectorAnswers &a) {
    std::string said = "; uchardet says " + (a.uchardetName.empty() ? std::string("nothing") : a.uchardetName);
    if (!a.icuAsked) return said;
    said += ", ICU's detector ";
    if (a.icu.empty()) return said + "nothing";
    return said + a.icu[0].first + " (confidence " + std::to_string(a.icu[0].second) + ")";
}

bool Has7BitOnly(std::string_view head) {
    return std::none_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The candidates in the order that breaks ties: the detectors' answers,
// uchardet's first, then their families' other sets, then the Western sets
// (and for 7-bit text the 7-bit sets), which every text is tried in.
std::vector<const Candidate *> CandidatesFor(const DetectorAnswers &a, std::string_view head) {
    std::vector<const Candidate *> order;
    auto add = [&order](const Candidate *c) {
        if (c && std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    };
    add(CandidateOf(a.uchardetType));
    for (int t : a.icuTypes) add(CandidateOf(t));
    std::vector<Family> families;
    for (const Candidate *c : std::vector<const Candidate *>(order)) families.push_back(c->family);
    families.push_back(Family::Western);
    if (Has7BitOnly(head)) families.push_back(Family::SevenBit);
    for (Family f : families)
        for (const Candidate &c : kCandidates)
            if (c.family == f && (f != Family::Ebcdic)) add(&c);
    return order;
}

bool HasHighBytes(std::string_view head) { return !Has7BitOnly(head); }

// A double-byte or escape-sequence set that a detector names first and
// that decodes without an error reads the text: such sets reject almost all
// text that is not theirs.
std::optional<Detection> CleanMultibyte(int fileId, std::string_view head, const char *who) {
    const Candidate *c = CandidateOf(fileId);
    if (!c || !c->multibyte) return std::nullopt;
    Weighed w = Weigh(*c, head, false);  // a file may end inside its last character
    if (w.reading.errors != 0 || w.verdict.controls != 0) return std::nullopt;
    return Decided(c->fileId, std::string(c->label) + ", named by " + who + ", decodes cleanly");
}

std::vector<Weighed> WeighAll(const DetectorAnswers &answers, std::string_view head, bool wholeFile) {
    std::vector<Weighed> weighed;
    for (const Candidate *c : CandidatesFor(answers, head)) weighed.push_back(Weigh(*c, head, wholeFile));
    return weighed;
}


bool AnyPlausible(const std::vector<Weighed> &weighed) {
    return std::any_of(weighed.begin(), weighed.end(), [](const Weighed &w) { return w.verdict.penalty <= kPlausible; });
}

Detection DetectByReadings(std::string_view head, bool wholeFile) {
    DetectorAnswers answers;
    std::string said = "; 7-bit text without escapes: the detectors were not asked";
    std::vector<Weighed> weighed;
    // 7-bit text reads alike in every 8-bit set: only the 7-bit sets and
    // the escape-sequence ones can differ, and the readings tell those.
    bool escapes = head.find('\x1b') != std::string_view::npos;
    if (HasHighBytes(head) || escapes) {
        std::string_view sample = head.substr(0, kDetectorSample);
        AskUchardet(sample, answers);
        if (std::optional<Detection> found = CleanMultibyte(answers.uchardetType, head, "uchardet")) return *found;
        weighed = WeighAll(answers, head, wholeFile);
        // ICU's detector, the costlier, gives a second opinion when uchardet
        // named no set a type reads or left no plausible reading.
        if (answers.uchardetType == 0 || !AnyPlausible(weighed)) {
            AskIcu(sample, answers);
            int icuFirst = answers.icuTypes.empty() ? 0 : answers.icuTypes[0];
            if (std::optional<Detection> found = CleanMultibyte(icuFirst, head, "ICU's detector")) return *found;
            weighed = WeighAll(answers, head, wholeFile);
        }
        said = SaidBy(answers);
    } else {
        weighed = WeighAll(answers, head, wholeFile);
    }
    Detection found;
    Choose(weighed, found, said);
    return found;
}


}  // namespace

int TypeForDetectorName(const char *name) {
    if (!name) return 0;
    std::string lower = detail::AsciiLower(name);
    for (const DetectorName &d : kDetectorNames)
        if (lower == d.name) return d.fileId;
    return 0;
}

// The start of a UTF-8 sequence that the end of the head cut short.
bool IsCutSequence(std::string_view tail) {
    auto lead = static_cast<unsigned char>(tail[0]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || tail.size() >= length) return false;
    return std::all_of(tail.begin() + 1, tail.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
}

bool IsValidUtf8WithHighBytes(std::string_view head, bool wholeFile) {
    bool sawHigh = false;
    for (size_t i = 0; i < head.size();) {
        if (static_cast<unsigned char>(head[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t start = i;
        UChar32 c;
        U8_NEXT(head.data(), i, head.size(), c);
        if (c < 0) return !wholeFile && IsCutSequence(head.substr(start));
        sawHigh = true;
    }
    return sawHigh;
}

std::string MailHeaderEvidence(std::string_view head) {
    // Only the header block is looked at: a line at a time, up to its end;
    // the names found are views of head until they are joined.
    std::vector<std::string_view> evidence, mime;
    size_t at = 0;
    std::string_view line;
    bool more = NextLine(head, at, line);
    if (more && StartsWith(line, "From ")) {
        evidence.emplace_back("a From line");
        more = NextLine(head, at, line);
    }
    int headers = 0;
    for (; more && !line.empty(); more = NextLine(head, at, line)) {
        if ((line[0] == ' ' || line[0] == '\t') && headers > 0) continue;  // folded
        size_t length = detail::FieldNameLength(line);
        if (length == 0) return {};
        ++headers;
        std::string_view name = line.substr(0, length);
        std::string_view shown = line.substr(0, length + 1);  // as written, with its colon
        if (IsOneOf(name, kMailFields) && std::find(evidence.begin(), evidence.end(), shown) == evidence.end())
            evidence.push_back(shown);
        if (IsOneOf(name, kMimeFields)) mime.push_back(shown);
    }
    if (headers == 0) return {};
    if (evidence.empty()) evidence = mime;
    std::string joined;
    for (std::string_view e : evidence) {
        if (!joined.empty()) joined += ", ";
        joined += e;
    }
    return joined;
}

Detection DetectHead(std::string_view head, bool wholeFile) {
    if (std::optional<Detection> mark = DetectMark(head)) return *mark;
    // A mail before UTF-8: a mail in UTF-8 is still a mail, whose parts and
    // their character sets only the mail reading follows.
    std::string evidence = MailHeaderEvidence(head);
    if (!evidence.empty()) return Decided(VW_TYPE_TEXT_MAIL, "mail header block (" + evidence + ")");
    if (IsValidUtf8WithHighBytes(head, wholeFile)) return Decided(VW_TYPE_UTF8, "valid UTF-8 with non-ASCII characters");
    if (std::optional<Detection> wide = DetectWide(head, wholeFile)) return *wide;
    if (std::optional<Detection> ebcdic = DetectEbcdic(head, wholeFile)) return *ebcdic;
    if (head.empty()) return Decided(VW_TYPE_ANSI_8BIT, "an empty file; ANSI 8 bit");
    return DetectByReadings(head, wholeFile);
}

Detection DetectType(const FileIo &file) {
    // The head is read into room not filled first: every byte looked at is read.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(file.size(), kDetectionHeadSize));
    std::unique_ptr<char[]> head = std::make_unique_for_overwrite<char[]>(want);
    const size_t got = file.readAt(0, head.get(), want);
    return DetectHead(std::string_view(head.get(), got), file.size() <= got);
}

}  // namespace vs_text::hostkit
