/*
 * detect.cpp - the --type auto rules, in their order (see detect.h).
 *
 * Marks, mail headers, UTF-16 and EBCDIC are told by the file's first 64
 * KiB.  The readings of rule 4, and the UTF-8 check of a file whose head is
 * ASCII, are judged on the runs around the file's 8-bit bytes, wherever
 * they are (detect_sample.h), at most kJudgedSize of them; the detectors see
 * the same runs.  Every single-byte candidate is read; readings of one text
 * are judged once, and scored by the letter pairs of the languages of their
 * script (language_model.h) beside the judge's penalty.  Single-byte sets
 * whose readings of those runs tie are told apart by the words around the
 * bytes they read differently, anywhere in the head.  The detectors are
 * asked only for text with bytes above 0x7F or escapes, and ICU's, which
 * costs several times more than uchardet, only when uchardet's answer leaves
 * no plausible reading.
 */
#include "vs_text/hostkit/detect.h"

#include <unicode/uchar.h>
#include <unicode/ucsdet.h>
#include <unicode/utf8.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ascii_case.h"
#include "binary_input.h"
#include "detect_sample.h"
#include "language_model.h"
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
// What a bit of a reading's letters beyond the best reading's, per byte,
// weighs beside the judge's penalty: enough to break the judge's ties and
// near ties (a reading with ã º where the language has ă ş costs some
// bits a letter), not so much that a language's odd word outweighs bytes
// that are no character.  Measured on the detection table: 0.05 reads the
// most samples right of 0.05, 0.15, 0.3, 0.6 and 1.
constexpr double kLanguageWeight = 0.05;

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

enum class Family {
    Western, Central, Cyrillic, Greek, Turkish, Baltic, SouthEuropean, Vietnamese, Hebrew, Arabic, Thai,
    SevenBit, Japanese, Chinese, Korean, Ebcdic
};

struct Candidate {
    int fileId;
    const char *icuName;  // the converter that reads it
    const char *label;    // for the reasons
    Family family;
    bool multibyte;       // double-byte or escape sequences
    // A set no type names: the filter reads the bytes as ANSI 8 bit and the
    // host kit converts them in icuName.
    bool named = false;
};

// In the order that breaks exact ties: the types before the sets no type
// names, ANSI 8 bit first.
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
    {VW_TYPE_ANSI_8BIT, "ISO-8859-15", "ISO-8859-15", Family::Western, false, true},
    {VW_TYPE_ANSI_8BIT, "IBM850", "IBM850", Family::Western, false, true},
    {VW_TYPE_ANSI_8BIT, "windows-1253", "windows-1253", Family::Greek, false, true},
    {VW_TYPE_ANSI_8BIT, "ISO-8859-7", "ISO-8859-7", Family::Greek, false, true},
    {VW_TYPE_ANSI_8BIT, "windows-1254", "windows-1254", Family::Turkish, false, true},
    {VW_TYPE_ANSI_8BIT, "ISO-8859-9", "ISO-8859-9", Family::Turkish, false, true},
    {VW_TYPE_ANSI_8BIT, "windows-1257", "windows-1257", Family::Baltic, false, true},
    {VW_TYPE_ANSI_8BIT, "ISO-8859-13", "ISO-8859-13", Family::Baltic, false, true},
    {VW_TYPE_ANSI_8BIT, "ISO-8859-5", "ISO-8859-5", Family::Cyrillic, false, true},
    {VW_TYPE_ANSI_8BIT, "IBM866", "IBM866", Family::Cyrillic, false, true},
    {VW_TYPE_ANSI_8BIT, "KOI8-U", "KOI8-U", Family::Cyrillic, false, true},
    {VW_TYPE_ANSI_8BIT, "ISO-8859-3", "ISO-8859-3", Family::SouthEuropean, false, true},
    {VW_TYPE_ANSI_8BIT, "windows-1258", "windows-1258", Family::Vietnamese, false, true},
    {VW_TYPE_ANSI_8BIT, "ISO-8859-6", "ISO-8859-6", Family::Arabic, false, true},
    {VW_TYPE_ANSI_8BIT, "windows-874", "TIS-620 (windows-874)", Family::Thai, false, true},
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

const Candidate *CandidateNamed(std::string_view icuName) {
    for (const Candidate &c : kCandidates)
        if (icuName == c.icuName) return &c;
    return nullptr;
}

// What the detectors answer: the candidate that reads it, or for a set
// that is no candidate its family, whose candidates are weighed like every
// other (it does not steer the choice).
struct DetectorName {
    const char *name;
    const char *candidate;  // a candidate's icuName, or null
    Family family;
};

constexpr DetectorName kDetectorNames[] = {
    {"windows-1252", "windows-1252", Family::Western},   {"iso-8859-1", "windows-1252", Family::Western},
    {"ascii", "windows-1252", Family::Western},          {"us-ascii", "windows-1252", Family::Western},
    {"iso-8859-15", "ISO-8859-15", Family::Western},     {"macintosh", "macintosh", Family::Western},
    {"mac-roman", "macintosh", Family::Western},         {"ibm437", "ibm-437", Family::Western},
    {"ibm850", "IBM850", Family::Western},               {"iso-8859-10", nullptr, Family::Western},
    {"iso-8859-4", nullptr, Family::Baltic},             {"iso-8859-13", "ISO-8859-13", Family::Baltic},
    {"windows-1257", "windows-1257", Family::Baltic},    {"iso-8859-3", "ISO-8859-3", Family::SouthEuropean},
    {"iso-8859-9", "ISO-8859-9", Family::Turkish},       {"windows-1254", "windows-1254", Family::Turkish},
    {"windows-1258", "windows-1258", Family::Vietnamese}, {"iso-8859-7", "ISO-8859-7", Family::Greek},
    {"windows-1253", "windows-1253", Family::Greek},     {"iso-8859-2", "ISO-8859-2", Family::Central},
    {"windows-1250", "windows-1250", Family::Central},   {"iso-8859-16", nullptr, Family::Central},
    {"mac-centraleurope", nullptr, Family::Central},     {"ibm852", nullptr, Family::Central},
    {"windows-1251", "windows-1251", Family::Cyrillic},  {"iso-8859-5", "ISO-8859-5", Family::Cyrillic},
    {"ibm855", nullptr, Family::Cyrillic},               {"ibm866", "IBM866", Family::Cyrillic},
    {"mac-cyrillic", nullptr, Family::Cyrillic},         {"koi8-r", "KOI8-R", Family::Cyrillic},
    {"koi8-u", "KOI8-U", Family::Cyrillic},              {"windows-1255", "windows-1255", Family::Hebrew},
    {"iso-8859-8", "windows-1255", Family::Hebrew},      {"iso-8859-8-i", "windows-1255", Family::Hebrew},
    {"windows-1256", "windows-1256", Family::Arabic},    {"iso-8859-6", "ISO-8859-6", Family::Arabic},
    {"tis-620", "windows-874", Family::Thai},            {"windows-874", "windows-874", Family::Thai},
    {"iso-8859-11", "windows-874", Family::Thai},        {"shift_jis", "windows-932", Family::Japanese},
    {"euc-jp", "EUC-JP", Family::Japanese},              {"iso-2022-jp", "ISO-2022-JP", Family::Japanese},
    {"gb18030", "windows-936", Family::Chinese},         {"gb2312", "windows-936", Family::Chinese},
    {"gbk", "windows-936", Family::Chinese},             {"big5", "windows-950", Family::Chinese},
    {"euc-tw", "windows-950", Family::Chinese},          {"euc-kr", "windows-949", Family::Korean},
    {"uhc", "windows-949", Family::Korean},              {"iso-2022-kr", "windows-949", Family::Korean},
};

const DetectorName *DetectorNameOf(const char *name) {
    if (!name) return nullptr;
    std::string lower = detail::AsciiLower(name);
    for (const DetectorName &d : kDetectorNames)
        if (lower == d.name) return &d;
    return nullptr;
}

const Candidate *CandidateForDetectorName(const char *name) {
    const DetectorName *d = DetectorNameOf(name);
    return d && d->candidate ? CandidateNamed(d->candidate) : nullptr;
}

// One candidate's reading and how it was judged.
struct Weighed {
    const Candidate *candidate;
    Reading reading;
    Verdict verdict;
    LanguageFit fit;       // of the reading's script, or among the page's languages (EBCDIC)
    double score = 0;      // the penalty and the language's cost beyond the best reading's
};

// A reading of the bytes, judged; a reading whose text an earlier one of
// the same bytes has is not judged again but takes its verdict.
Weighed Weigh(const Candidate &c, std::string_view bytes, bool moreFollows, const std::vector<Weighed> *earlier = nullptr) {
    Reading reading = DecodeWith(c.icuName, bytes.substr(0, kJudgedSize), moreFollows || bytes.size() > kJudgedSize);
    const bool nelEndsLines = c.family == Family::Ebcdic;
    if (earlier)
        for (const Weighed &e : *earlier)
            if ((e.candidate->family == Family::Ebcdic) == nelEndsLines && e.reading.text == reading.text)
                return {&c, std::move(reading), e.verdict, e.fit, 0};
    Verdict verdict = JudgeReading(reading, nelEndsLines);
    return {&c, std::move(reading), verdict, {}, 0};
}

// Each set's reading of the bytes, in the sets' order.
std::vector<Weighed> WeighEach(const std::vector<const Candidate *> &sets, std::string_view bytes, bool moreFollows) {
    std::vector<Weighed> weighed;
    for (const Candidate *c : sets) weighed.push_back(Weigh(*c, bytes, moreFollows, &weighed));
    return weighed;
}

// The reading of the least score, the earliest of those that tie.
size_t LeastScored(const std::vector<Weighed> &weighed) {
    size_t least = 0;
    for (size_t i = 1; i < weighed.size(); ++i)
        if (weighed[i].score < weighed[least].score) least = i;
    return least;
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

std::string Bits(double bits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bits);
    return text;
}

// How a reading fits its language, for the reasons.
std::string FitOf(const Weighed &w, double leastBits) {
    if (!w.fit.language) return "";
    std::string said = ", language " + std::string(w.fit.language);
    if (w.fit.bits > leastBits) said += " (" + Bits(w.fit.bits - leastBits) + " bits beyond the best)";
    return said;
}

// The readings' scores: the judge's penalty, and the cost in bits of each
// reading's letters under the language that fits it best beyond the best
// reading's, weighed per byte.  Readings of one text are judged once.
constexpr size_t kShortlisted = 4;

void Score(std::vector<Weighed> &weighed) {
    // The first reading of each script is fitted to every language of it;
    // the others of that script, which differ from it in a few letters, to
    // the few languages that fitted it best.
    struct Shortlist {
        Script script;
        std::vector<std::string_view> languages;
    };
    std::vector<Shortlist> shortlists;
    for (size_t i = 0; i < weighed.size(); ++i) {
        Weighed &w = weighed[i];
        if (w.fit.language) continue;  // fitted already, or as the same text
        const Weighed *same = nullptr;
        for (size_t j = 0; j < i && !same; ++j)
            if (weighed[j].reading.text == w.reading.text) same = &weighed[j];
        if (same) {
            w.fit = same->fit;
            continue;
        }
        Script script = MainScript(w.reading.text);
        auto list = std::find_if(shortlists.begin(), shortlists.end(), [script](const Shortlist &l) { return l.script == script; });
        if (list != shortlists.end()) {
            w.fit = FitLanguageAmong(w.reading.text, list->languages);
            continue;
        }
        std::vector<LanguageFit> fits = FitLanguages(w.reading.text, script);
        if (fits.empty()) continue;
        w.fit = fits[0];
        Shortlist made{script, {}};
        for (size_t k = 0; k < fits.size() && k < kShortlisted; ++k) made.languages.push_back(fits[k].language);
        shortlists.push_back(std::move(made));
    }
    double least = 0;
    bool any = false;
    for (const Weighed &w : weighed)
        if (w.fit.language && (!any || w.fit.bits < least)) {
            least = w.fit.bits;
            any = true;
        }
    for (Weighed &w : weighed) {
        double beyond = w.fit.language ? w.fit.bits - least : 0;
        w.score = w.verdict.penalty + kLanguageWeight * beyond / static_cast<double>(std::max<size_t>(w.reading.bytes, 1));
    }
}

// The best-scored reading, the earlier one on a tie; a type rather than a
// set no type names, and ANSI 8 bit, the default, when they read the same
// text with the same score (the bytes further on may tell them apart).  The
// runner-up is the best reading whose text differs.
void Choose(std::vector<Weighed> &weighed, Detection &found, const std::string &evidence) {
    size_t best = LeastScored(weighed);
    for (size_t i = 0; i < weighed.size(); ++i) {
        const Candidate &c = *weighed[i].candidate, &b = *weighed[best].candidate;
        bool better = (b.named && !c.named) || (c.fileId == VW_TYPE_ANSI_8BIT && !c.named && b.fileId != VW_TYPE_ANSI_8BIT);
        if (better && weighed[i].reading.text == weighed[best].reading.text && weighed[i].score <= weighed[best].score) best = i;
    }
    double least = weighed[best].fit.bits;
    for (const Weighed &w : weighed)
        if (w.fit.language && w.fit.bits < least) least = w.fit.bits;
    const Weighed &w = weighed[best];
    found.fileId = w.candidate->fileId;
    found.charSetName = w.candidate->named ? w.candidate->icuName : "";
    found.reason = std::string("the most plausible of ") + std::to_string(weighed.size()) + " readings: " +
                   w.candidate->label + ", penalty " + Penalty(w.verdict.penalty) + WhatIsOdd(w.verdict) +
                   FitOf(w, least) + evidence;
    std::optional<size_t> second;
    for (size_t i = 0; i < weighed.size(); ++i) {
        if (i == best || weighed[i].reading.text == w.reading.text) continue;
        if (!second || weighed[i].score < weighed[*second].score) second = i;
    }
    if (!second) return;
    const Weighed &r = weighed[*second];
    found.runnerUpId = r.candidate->fileId;
    found.runnerUpCharSetName = r.candidate->named ? r.candidate->icuName : "";
    found.runnerUpReason = std::string(r.candidate->label) + ", penalty " + Penalty(r.verdict.penalty) +
                           WhatIsOdd(r.verdict) + FitOf(r, least);
}

// ---- Sets that the judged bytes do not tell apart ----

// What a single-byte set reads each byte as, one character a byte (U+FFFD
// for none); worked out once per candidate and process.
using ByteMap = std::array<char16_t, 256>;

ByteMap MapBytes(const Candidate &c) {
    std::string bytes;
    // Each byte followed by 0x40, '@' or the EBCDIC space, which no mark
    // composes with.
    for (unsigned b = 0; b <= 0xFF; ++b) (bytes += static_cast<char>(b)) += '\x40';
    Reading reading = DecodeWith(c.icuName, bytes, false);
    ByteMap map;
    map.fill(u'\uFFFD');
    if (reading.text.size() == 2 * map.size())
        for (size_t b = 0; b < map.size(); ++b) map[b] = reading.text[2 * b];
    return map;
}

const ByteMap &CharsOfBytes(const Candidate &c) {
    constexpr size_t kCount = std::size(kCandidates);
    static std::mutex lock;
    static std::array<std::unique_ptr<ByteMap>, kCount> maps;
    const size_t at = static_cast<size_t>(&c - kCandidates);
    assert(at < kCount);
    std::lock_guard<std::mutex> held(lock);
    if (!maps[at]) maps[at] = std::make_unique<ByteMap>(MapBytes(c));
    return *maps[at];
}

// Each occurrence, in text, of a byte whose flag is set, with the words
// around it (from a word's start kContext bytes before it to a word's end
// kContext bytes after), a line each, until kAroundSize bytes: a few
// occurrences tell the sets apart.  Words are parted by the space of the
// sets (0x20, or 0x40 in EBCDIC) and controls.
std::string AroundBytes(std::string_view text, const std::array<bool, 256> &telling, bool ebcdic) {
    constexpr size_t kContext = 32, kAroundSize = 1024;
    auto parts = [&](size_t at) {
        auto b = static_cast<unsigned char>(text[at]);
        return ebcdic ? b == 0x40 || b < 0x40 : b <= ' ';
    };
    std::string around;
    size_t through = 0;  // the bytes before this one are taken already
    for (size_t i = 0; i < text.size() && around.size() < kAroundSize; ++i) {
        while (i < text.size() && !telling[static_cast<unsigned char>(text[i])]) ++i;
        if (i == text.size()) break;
        if (i < through) continue;
        size_t from = i > kContext ? i - kContext : 0, to = std::min(text.size(), i + kContext);
        while (from > 0 && from < i && !parts(from - 1)) ++from;
        while (to < text.size() && to > i + 1 && !parts(to)) --to;
        from = std::max(from, through);
        around.append(text.substr(from, to - from)) += ebcdic ? '\x15' : '\n';
        through = to;
    }
    return around;
}

// The best reading ties with readings in other single-byte sets that read
// every judged byte alike (ISO-8859-7 and windows-1253 differ in Ά and a few
// signs, page 37 and 285 in $ and £): the text around the bytes these sets
// read differently, wherever in more it is, is weighed (by weigh, as the
// judged bytes were, and then scored), and each tied reading's score grows
// by how much worse its set reads that text than the best of them.  Returns
// the evidence for the reasons, "" when nothing was told apart.
template <typename WeighOf>
std::string TellApartFurtherOn(std::vector<Weighed> &weighed, std::string_view more, WeighOf weigh) {
    const size_t best = LeastScored(weighed);
    std::vector<size_t> tied;
    std::vector<const Candidate *> sets;
    for (size_t i = 0; i < weighed.size(); ++i) {
        const Candidate *c = weighed[i].candidate;
        if (c->multibyte || weighed[i].reading.text != weighed[best].reading.text) continue;
        if (std::any_of(sets.begin(), sets.end(), [c](const Candidate *s) { return std::strcmp(s->icuName, c->icuName) == 0; }))
            continue;
        tied.push_back(i);
        sets.push_back(c);
    }
    if (sets.size() < 2) return "";
    std::vector<const ByteMap *> maps;
    for (const Candidate *c : sets) maps.push_back(&CharsOfBytes(*c));
    std::array<bool, 256> telling{};
    size_t differing = 0;
    for (size_t b = 0; b < telling.size(); ++b) {
        telling[b] = std::any_of(maps.begin(), maps.end(), [&](const ByteMap *m) { return (*m)[b] != (*maps[0])[b]; });
        differing += telling[b];
    }
    std::string around = differing ? AroundBytes(more, telling, sets[0]->family == Family::Ebcdic) : "";
    if (around.empty()) return "";
    // Every reading of the few words is fitted to the language the tied
    // readings fitted: a few words may fit some other language better.
    std::vector<Weighed> further = weigh(sets, around, false);
    if (const char *language = weighed[best].fit.language) {
        const std::string_view languages[] = {language};
        for (Weighed &f : further) f.fit = FitLanguageAmong(f.reading.text, languages);
    }
    Score(further);
    double least = further[0].score;
    for (const Weighed &f : further) least = std::min(least, f.score);
    bool told = false;
    for (size_t k = 0; k < tied.size(); ++k) {
        double worse = further[k].score - least;
        weighed[tied[k]].score += worse;
        told = told || worse > 0;
        for (size_t i = 0; i < weighed.size(); ++i)  // the same set read as another type or name
            if (i != tied[k] && std::strcmp(weighed[i].candidate->icuName, sets[k]->icuName) == 0) weighed[i].score += worse;
    }
    if (!told) return "";
    return "; " + std::to_string(tied.size()) + " sets that read the judged bytes alike told apart by " +
           std::to_string(around.size()) + " bytes around those they read differently";
}

// ---- Rule 3: EBCDIC ----

bool IsEbcdicLetter(unsigned char b) {
    unsigned low = b & 0x0F, high = b >> 4;
    if (high == 0x8 || high == 0x9 || high == 0xC || high == 0xD) return low >= 1 && low <= 9;
    if (high == 0xA || high == 0xE) return low >= 2 && low <= 9;
    return false;
}

// The languages each national EBCDIC page is made for and their letters
// beyond ASCII.  The pages put the letters a to z in the same places and
// differ in the national letters and signs: each page's reading is scored
// by its own languages' letter pairs, and gains by the national letters of
// its languages that it reads.
struct NationalPage {
    int fileId;
    std::u16string_view letters;  // small letters beyond ASCII
    std::vector<std::string_view> languages;
};

const std::vector<NationalPage> &NationalPages() {
    static const std::vector<NationalPage> pages = {
        {VW_TYPE_EBCDIC_37, u"ãõçáéíóúâêôàü", {"en", "pt", "nl"}},
        {VW_TYPE_EBCDIC_285, u"", {"en"}},
        {VW_TYPE_EBCDIC_273, u"äöüß", {"de"}},
        {VW_TYPE_EBCDIC_277, u"æøåé", {"da", "nb"}},
        {VW_TYPE_EBCDIC_278, u"äöåé", {"sv", "fi"}},
        {VW_TYPE_EBCDIC_280, u"àèéìòù", {"it"}},
        {VW_TYPE_EBCDIC_284, u"ñáéíóúü", {"es", "ca"}},
        {VW_TYPE_EBCDIC_297, u"àâçéèêëîïôùûüÿœæ", {"fr"}},
        {VW_TYPE_EBCDIC_500, u"äöüßàâçéèêëîïôùû", {"fr", "de", "nl", "it", "es", "pt", "en"}},
        {VW_TYPE_EBCDIC_870, u"ąćęłńóśźżčďěňřšťůžáéíóúýőűäöüĺľŕăâîşţ", {"pl", "cs", "hu", "sk", "sl", "hr", "ro"}},
        {VW_TYPE_EBCDIC_871, u"þðæöáéíóúý", {"is"}},
        {VW_TYPE_EBCDIC_1026, u"çğıöşü", {"tr"}},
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

// The pages' readings of the bytes, to be scored.  A page whose languages
// use the national letters it reads gains by them; one that reads letters
// its languages lack loses; and its reading is scored by its languages'
// letter pairs only.
std::vector<Weighed> WeighPages(const std::vector<const Candidate *> &pages, std::string_view bytes, bool moreFollows) {
    std::vector<Weighed> weighed = WeighEach(pages, bytes, moreFollows);
    for (Weighed &w : weighed) {
        w.verdict.penalty -= 0.5 * NationalFit(w) / static_cast<double>(std::max<size_t>(w.reading.bytes, 1));
        if (const NationalPage *page = PageOf(w.candidate->fileId)) w.fit = FitLanguageAmong(w.reading.text, page->languages);
    }
    return weighed;
}

std::optional<Detection> DetectEbcdic(std::string_view head, bool wholeFile) {
    // EBCDIC's space is ASCII's @, which most text has few of: the rest is
    // counted only for a head with enough of them.
    const size_t n = head.size();
    const auto spaces = static_cast<size_t>(std::count(head.begin(), head.end(), '\x40'));
    if (n == 0 || spaces * 20 < n) return std::nullopt;
    size_t asciiSpaces = 0, letters = 0, digits = 0, controls = 0;
    for (char ch : head) {
        auto b = static_cast<unsigned char>(ch);
        asciiSpaces += b == 0x20;
        letters += IsEbcdicLetter(b);
        digits += b >= 0xF0 && b <= 0xF9;
        bool lineOrTab = b == 0x05 || b == 0x0C || b == 0x0D || b == 0x15 || b == 0x25;
        controls += b < 0x40 && !lineOrTab;
    }
    if ((spaces + letters + digits) * 10 < n * 6 || controls * 100 > n || asciiSpaces * 4 > spaces)
        return std::nullopt;
    std::vector<const Candidate *> pages;
    for (const Candidate &c : kCandidates)
        if (c.family == Family::Ebcdic) pages.push_back(&c);
    std::vector<Weighed> weighed = WeighPages(pages, head, !wholeFile);
    Score(weighed);
    std::string furtherOn = TellApartFurtherOn(weighed, head, WeighPages);
    Detection found;
    Choose(weighed, found, "; EBCDIC by " + Percent(spaces, n) + " spaces 0x40 and " +
                               Percent(letters, n) + " bytes in the EBCDIC letter ranges" + furtherOn);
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
    const DetectorName *uchardet = nullptr;  // what it maps to; null for a set we do not know
    bool icuAsked = false;
    std::vector<std::pair<std::string, int>> icu;  // names and confidences, best first
    std::vector<const DetectorName *> icuNames;    // the same, mapped; null for sets we do not know
};

void AskUchardet(std::string_view sample, DetectorAnswers &answers) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetCloser> u(uchardet_new());
    if (!u || uchardet_handle_data(u.get(), sample.data(), sample.size()) != 0) return;
    uchardet_data_end(u.get());
    const char *name = uchardet_get_charset(u.get());
    if (!name || !*name) return;
    answers.uchardetName = name;
    answers.uchardet = DetectorNameOf(name);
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
        answers.icuNames.push_back(DetectorNameOf(name));
    }
}

std::string SaidBy(const DetectorAnswers &a) {
    std::string said = "; uchardet says " + (a.uchardetName.empty() ? std::string("nothing") : a.uchardetName);
    if (!a.icuAsked) return said;
    said += ", ICU's detector ";
    if (a.icu.empty()) return said + "nothing";
    return said + a.icu[0].first + " (confidence " + std::to_string(a.icu[0].second) + ")";
}

bool Has7BitOnly(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The candidates in the order that breaks exact ties: the detectors'
// answers, uchardet's first; then every single-byte set (for 7-bit text only
// the 7-bit sets and ANSI 8 bit, as 7-bit text reads alike in every 8-bit
// set) and the double-byte sets of the families the detectors name.
std::vector<const Candidate *> CandidatesFor(const DetectorAnswers &a, std::string_view sample) {
    std::vector<const Candidate *> order;
    auto add = [&order](const Candidate *c) {
        if (c && std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    };
    std::vector<const DetectorName *> named = {a.uchardet};
    named.insert(named.end(), a.icuNames.begin(), a.icuNames.end());
    for (const DetectorName *d : named)
        if (d && d->candidate) add(CandidateNamed(d->candidate));
    const bool sevenBit = Has7BitOnly(sample);
    for (const Candidate &c : kCandidates) {
        if (c.family == Family::Ebcdic) continue;
        bool namedFamily = std::any_of(named.begin(), named.end(), [&c](const DetectorName *d) { return d && d->family == c.family; });
        if (sevenBit ? c.family == Family::SevenBit || &c == &kCandidates[0] || (c.multibyte && namedFamily)
                     : !c.multibyte ? c.family != Family::SevenBit : namedFamily)
            add(&c);
    }
    return order;
}

// A double-byte or escape-sequence set that a detector names first and
// that decodes without an error reads the text: such sets reject almost all
// text that is not theirs.
std::optional<Detection> CleanMultibyte(const DetectorName *named, std::string_view sample, const char *who) {
    const Candidate *c = named && named->candidate ? CandidateNamed(named->candidate) : nullptr;
    if (!c || !c->multibyte) return std::nullopt;
    Weighed w = Weigh(*c, sample, false);  // a run ends with a whole character
    if (w.reading.errors != 0 || w.verdict.controls != 0) return std::nullopt;
    return Decided(c->fileId, std::string(c->label) + ", named by " + who + ", decodes cleanly");
}

std::vector<Weighed> WeighAll(const DetectorAnswers &answers, std::string_view sample, bool moreFollows) {
    return WeighEach(CandidatesFor(answers, sample), sample, moreFollows);
}

bool AnyPlausible(const std::vector<Weighed> &weighed) {
    return std::any_of(weighed.begin(), weighed.end(), [](const Weighed &w) { return w.verdict.penalty <= kPlausible; });
}

// A few double-byte characters in a page of ASCII are too few for the
// detectors to name their set (uchardet names none).  The double-byte sets
// not weighed yet that read the sample without an error are added to the
// readings: such sets reject almost all text that is not theirs.
void AddCleanMultibyte(std::vector<Weighed> &weighed, std::string_view sample, bool moreFollows) {
    for (const Candidate &c : kCandidates) {
        if (!c.multibyte || std::any_of(weighed.begin(), weighed.end(), [&c](const Weighed &w) { return w.candidate == &c; }))
            continue;
        Weighed w = Weigh(c, sample, moreFollows);
        if (w.reading.errors == 0 && w.verdict.controls == 0) weighed.push_back(std::move(w));
    }
}

std::string WhereFrom(const detail::DetectionSample &sample) {
    if (sample.beyondHead.empty() || sample.firstAt == UINT64_MAX) return "";
    return "; judged on 8-bit runs from byte " + std::to_string(sample.firstAt) + " on";
}

Detection DetectByReadings(const detail::DetectionSample &sample, std::string_view head, bool wholeFile) {
    DetectorAnswers answers;
    std::string said = "; 7-bit text without escapes: the detectors were not asked";
    // The runs, or for 7-bit text the head: it reads alike in every 8-bit
    // set, and only the 7-bit sets can differ, which the readings tell.
    std::string_view judged = sample.runs.empty() ? head : std::string_view(sample.runs);
    const bool moreFollows = sample.runs.empty() && !wholeFile;
    std::vector<Weighed> weighed;
    if (!sample.runs.empty()) {
        std::string_view detectorSample = judged.substr(0, kDetectorSample);
        AskUchardet(detectorSample, answers);
        if (std::optional<Detection> found = CleanMultibyte(answers.uchardet, judged, "uchardet")) return *found;
        weighed = WeighAll(answers, judged, moreFollows);
        // ICU's detector, the costlier, gives a second opinion when uchardet
        // named no set we read or left no plausible reading.
        if (!answers.uchardet || !answers.uchardet->candidate || !AnyPlausible(weighed)) {
            AskIcu(detectorSample, answers);
            if (std::optional<Detection> found =
                    CleanMultibyte(answers.icuNames.empty() ? nullptr : answers.icuNames[0], judged, "ICU's detector"))
                return *found;
            weighed = WeighAll(answers, judged, moreFollows);
        }
        if (answers.uchardetName.empty() && !AnyPlausible(weighed)) AddCleanMultibyte(weighed, judged, moreFollows);
        said = SaidBy(answers) + WhereFrom(sample);
    } else {
        weighed = WeighAll(answers, judged, moreFollows);
    }
    Score(weighed);
    // Sets that read the judged runs alike, told apart by the bytes where
    // they differ, in the head and the runs beyond it (7-bit text reads
    // alike in them all).
    std::string furtherOn = sample.runs.empty() ? "" : TellApartFurtherOn(weighed, head, WeighEach);
    if (furtherOn.empty() && !sample.beyondHead.empty()) furtherOn = TellApartFurtherOn(weighed, sample.beyondHead, WeighEach);
    Detection found;
    Choose(weighed, found, said + furtherOn);
    return found;
}

}  // namespace

DetectorReading ReadingForDetectorName(const char *name) {
    const Candidate *c = CandidateForDetectorName(name);
    if (!c) return {};
    return {c->fileId, c->named ? c->icuName : ""};
}

int TypeForDetectorName(const char *name) { return ReadingForDetectorName(name).fileId; }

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
    evidence.reserve(kMailFields.size());  // one allocation each for a usual header block
    mime.reserve(kMimeFields.size());
    size_t at = 0;
    std::string_view line;
    bool more = NextLine(head, at, line);
    if (more && StartsWith(line, "From ")) {
        evidence.emplace_back("a From line");
        more = NextLine(head, at, line);
    }
    // A folded first line (its field has no name) and a block that ends
    // at a line of text, without its empty line, are mail as readers take
    // them; the latter only after two fields, one of them mail's own, so
    // that a text that opens with "Note: ..." stays text.
    int headers = 0;
    bool unended = false;
    for (; more && !line.empty(); more = NextLine(head, at, line)) {
        if (line[0] == ' ' || line[0] == '\t') continue;  // folded
        size_t length = detail::FieldNameLength(line);
        if (length == 0) {
            unended = true;
            break;
        }
        ++headers;
        std::string_view name = line.substr(0, length);
        std::string_view shown = line.substr(0, length + 1);  // as written, with its colon
        if (IsOneOf(name, kMailFields) && std::find(evidence.begin(), evidence.end(), shown) == evidence.end())
            evidence.push_back(shown);
        if (IsOneOf(name, kMimeFields)) mime.push_back(shown);
    }
    if (headers == 0 || (unended && (headers < 2 || evidence.empty()))) return {};
    if (evidence.empty()) evidence = mime;
    std::string joined;
    for (std::string_view e : evidence) {
        if (!joined.empty()) joined += ", ";
        joined += e;
    }
    return joined;
}

namespace {

// The rules, with the runs of the file beyond the head taken only when the
// head has no 8-bit byte that tells the answer.
template <typename SampleOf>
Detection Detect(std::string_view head, bool wholeFile, SampleOf sampleOf) {
    if (std::optional<Detection> mark = DetectMark(head)) return *mark;
    // A mail before UTF-8: a mail in UTF-8 is still a mail, whose parts and
    // their character sets only the mail reading follows.
    std::string evidence = MailHeaderEvidence(head);
    if (!evidence.empty()) return Decided(VW_TYPE_TEXT_MAIL, "mail header block (" + evidence + ")");
    if (IsValidUtf8WithHighBytes(head, wholeFile)) return Decided(VW_TYPE_UTF8, "valid UTF-8 with non-ASCII characters");
    if (std::optional<Detection> wide = DetectWide(head, wholeFile)) return *wide;
    if (std::optional<Detection> ebcdic = DetectEbcdic(head, wholeFile)) return *ebcdic;
    if (head.empty()) return Decided(VW_TYPE_ANSI_8BIT, "an empty file; ANSI 8 bit");
    const detail::DetectionSample sample = sampleOf();
    // A head of ASCII followed by UTF-8.
    if (Has7BitOnly(head) && IsValidUtf8WithHighBytes(sample.beyondHead, true))
        return Decided(VW_TYPE_UTF8, "valid UTF-8 with non-ASCII characters" + WhereFrom(sample));
    return DetectByReadings(sample, head, wholeFile);
}

}  // namespace

namespace {

// Why the head is binary data, "" for text.  A head that opens with a mail's
// header block is text by what detection found in it, so mail, which most
// inputs are, is not scanned a second time.
std::string BinaryReason(std::string_view head, bool wholeFile, const Detection &found) {
    if (found.fileId == VW_TYPE_TEXT_MAIL) return {};
    return detail::JudgeBinary(head, wholeFile, &found).reason;
}

}  // namespace

Detection DetectHead(std::string_view head, bool wholeFile) {
    Detection found = Detect(head, wholeFile, [&] {
        detail::DetectionSample sample;
        detail::AddRuns(head, 0, true, wholeFile, sample, false);
        return sample;
    });
    found.binary = BinaryReason(head, wholeFile, found);
    return found;
}

Detection DetectType(const FileIo &file) {
    // The head is read into room not filled first: every byte looked at is read.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(file.size(), kDetectionHeadSize));
    std::unique_ptr<char[]> room = std::make_unique_for_overwrite<char[]>(want);
    const size_t got = file.readAt(0, room.get(), want);
    std::string_view head(room.get(), got);
    Detection found = Detect(head, file.size() <= got, [&] { return detail::SampleFile(file, head); });
    found.binary = BinaryReason(head, file.size() <= got, found);
    return found;
}

}  // namespace vs_text::hostkit
