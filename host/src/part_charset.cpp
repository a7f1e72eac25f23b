/*
 * part_charset.cpp - charset labels to ICU converters, and PartDecoder.
 *
 * State of a PartDecoder: one ICU converter, which keeps a sequence cut
 * between two pieces (and the shift state of ISO-2022 sets) until the next
 * piece or finish().
 */
#include "part_charset.h"

#include "ascii_case.h"
#include "header_syntax.h"
#include "vs_text/hostkit/detect.h"
#include "vs_text/vs_text_api.h"
#include "icu_converter.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vs_text::hostkit::detail {

namespace {

struct Mislabel {
    const char *label;
    const char *icuName;  // "" for a label that says nothing
};

// Labels seen in mail that ICU does not know or reads otherwise than mail
// programs mean them.
constexpr Mislabel kMislabels[] = {
    {"ks_c_5601-1987", "windows-949"}, {"ks_c_5601", "windows-949"}, {"ksc5601", "windows-949"},
    {"ksc_5601", "windows-949"},       {"euc-kr", "windows-949"},    {"x-sjis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},             {"shift-jis", "Shift_JIS"},   {"x-euc-jp", "EUC-JP"},
    {"utf8", "UTF-8"},                 {"utf-8", "UTF-8"},           {"x-utf-8", "UTF-8"},
    {"gb2312", "GBK"},                 {"x-gbk", "GBK"},             {"cp936", "GBK"},
    {"x-mac-roman", "macintosh"},      {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"unknown-8bit", ""},              {"x-unknown", ""},            {"unknown", ""},
    {"us-ascii", ""},                  {"ascii", ""},                {"default", ""},
    {"x-user-defined", ""},            {"iso-8859-8-i", "ISO-8859-8"},
    // Vendors' names for sets ICU knows otherwise.
    {"chinesebig5", "Big5"},           {"x-euc-tw", "EUC-TW"},       {"x-x-big5", "Big5"},
    {"x-mac-ukrainian", "x-mac-cyrillic"}, {"x-mac-japanese", "Shift_JIS"},
    {"x-mac-chinesetrad", "Big5"},     {"x-mac-chinesesimp", "GBK"}, {"x-mac-korean", "windows-949"},
};

// The set a label names once what mail programs put around it is taken
// off: leading underscores or hyphens, anything from the first character
// that no charset name has ("$ESC", "; format=flowed", " (Western)"), and a
// "_charset" or "-charset" suffix; "x-cpNNNN" and "win-NNNN" are
// windows-NNNN.  "" when nothing changes.
std::string CleanLabel(std::string_view lower) {
    auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
               c == ':' || c == '+';
    };
    size_t from = 0;
    while (from < lower.size() && (lower[from] == '_' || lower[from] == '-')) ++from;
    size_t to = from;
    while (to < lower.size() && isNameChar(lower[to])) ++to;
    std::string clean(lower.substr(from, to - from));
    for (std::string_view suffix : {"_charset", "-charset"}) {
        if (clean.size() > suffix.size() && clean.compare(clean.size() - suffix.size(), suffix.size(), suffix) == 0)
            clean.resize(clean.size() - suffix.size());
    }
    for (std::string_view prefix : {"x-cp", "win-"}) {
        if (clean.size() > prefix.size() && clean.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(clean.begin() + static_cast<std::ptrdiff_t>(prefix.size()), clean.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            clean = "windows-" + clean.substr(prefix.size());
    }
    return clean == lower ? std::string() : clean;
}

std::string_view Trim(std::string_view text) {
    return TrimIf(text, [](char c) { return c == ' ' || c == '\t' || c == '"'; });
}

}  // namespace

// The name people know a converter by: its MIME name, else its IANA name,
// else ICU's own.  Each is an alias ICU opens.
std::string StandardName(const char *converter) {
    for (const char *standard : {"MIME", "IANA"}) {
        UErrorCode err = U_ZERO_ERROR;
        const char *name = ucnv_getStandardName(converter, standard, &err);
        if (U_SUCCESS(err) && name) return name;
    }
    return converter;
}

namespace {

const Mislabel *FindMislabel(std::string_view lower) {
    for (const Mislabel &m : kMislabels)
        if (lower == m.label) return &m;
    return nullptr;
}

// What a lower-case label resolves to, asked of ICU; then the same for the
// label cleaned.
std::string ResolveLowerLabel(const std::string &lower) {
    if (const Mislabel *m = FindMislabel(lower)) return m->icuName;
    UErrorCode err = U_ZERO_ERROR;
    const char *converter = ucnv_getAlias(lower.c_str(), 0, &err);
    if (U_FAILURE(err) || !converter) {
        std::string clean = CleanLabel(lower);
        return clean.empty() ? std::string() : ResolveLowerLabel(clean);
    }
    err = U_ZERO_ERROR;
    const char *canonical = ucnv_getCanonicalName(converter, "", &err);
    return StandardName(U_SUCCESS(err) && canonical ? canonical : converter);
}

}  // namespace

// Every part and every mail names its charset, and a mail archive names only
// a few: the answers are kept per process (ICU's alias look-ups cost some
// thousand instructions each), up to kKeptLabels of them, so that labels an
// input makes up cannot make the table grow without end.
std::string ResolveCharsetLabel(std::string_view label) {
    constexpr size_t kKeptLabels = 256;
    std::string lower = AsciiLower(Trim(label));
    if (lower.empty() || lower.size() > 64) return {};
    static std::mutex mutex;
    static std::map<std::string, std::string, std::less<>> resolved;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = resolved.find(lower);
        if (found != resolved.end()) return found->second;
    }
    std::string name = ResolveLowerLabel(lower);
    std::lock_guard<std::mutex> lock(mutex);
    if (resolved.size() < kKeptLabels) resolved.emplace(std::move(lower), name);
    return name;
}

bool SaysNothing(std::string_view label) {
    std::string lower = AsciiLower(Trim(label));
    if (lower.empty()) return true;
    const Mislabel *m = FindMislabel(lower);
    if (!m) {
        std::string clean = CleanLabel(lower);
        m = clean.empty() ? nullptr : FindMislabel(clean);
    }
    return m && *m->icuName == 0;
}

bool IsUnknownLabel(std::string_view label) { return ResolveCharsetLabel(label).empty() && !SaysNothing(label); }

std::string ResolveWordCharset(std::string_view label) {
    std::string name = ResolveCharsetLabel(label);
    if (!name.empty()) return name;
    return SaysNothing(label) && !AsciiLower(Trim(label)).empty() ? "windows-1252" : std::string();
}

std::string DetectedCharset(std::string_view bytes) {
    // The sets that read the raw bytes of each type detection may choose.
    static constexpr struct {
        int fileId;
        const char *icuName;
    } kReadings[] = {
        {VW_TYPE_MAC_8BIT, "macintosh"},          {VW_TYPE_ASCII_8BIT, "ibm-437"},
        {VW_TYPE_CENTRAL_EUROPEAN, "windows-1250"}, {VW_TYPE_LATIN2, "ISO-8859-2"},
        {VW_TYPE_CYRILLIC_1251, "windows-1251"},  {VW_TYPE_CYRILLIC_KOI8R, "KOI8-R"},
        {VW_TYPE_HEBREW, "windows-1255"},         {VW_TYPE_ARABIC, "windows-1256"},
        {VW_TYPE_SHIFT_JIS, "Shift_JIS"},         {VW_TYPE_JAPANESE_EUC, "EUC-JP"},
        {VW_TYPE_JAPANESE_JIS, "ISO-2022-JP"},    {VW_TYPE_CHINESE_GB, "GBK"},
        {VW_TYPE_CHINESE_BIG5, "Big5"},           {VW_TYPE_KOREAN_HANGUL, "windows-949"},
        {VW_TYPE_UTF8, "UTF-8"},
    };
    const int fileId = DetectHead(bytes.substr(0, kDetectionHeadSize), bytes.size() <= kDetectionHeadSize).fileId;
    for (const auto &r : kReadings)
        if (r.fileId == fileId) return r.icuName;
    return "windows-1252";
}

struct PartDecoder::Converter {
    IcuConverter cnv;
};

struct PartDecoder::Table {
    struct Glyph {
        char bytes[4];
        uint8_t len;
    };
    Glyph glyphs[256];
    bool asciiSame;  // the bytes 0 to 0x7F are ASCII
};

PartDecoder::PartDecoder(std::string name) : name_(std::move(name)) {}

PartDecoder::~PartDecoder() = default;

std::unique_ptr<PartDecoder> PartDecoder::Open(const std::string &icuName) {
    if (icuName.empty()) return nullptr;
    std::unique_ptr<PartDecoder> decoder(new PartDecoder(icuName));
    if (icuName == "UTF-8") {
        decoder->mode_ = Mode::Utf8;
        return decoder;
    }
    // The tables of single-byte sets, made on first use and kept.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Table>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = tables.find(icuName);
    if (found != tables.end() && found->second) {
        decoder->mode_ = Mode::Table;
        decoder->table_ = found->second.get();
        return decoder;
    }
    IcuConverter opened = OpenIcuConverter(icuName.c_str());
    if (!opened) return nullptr;
    UConverter *cnv = opened.get();
    decoder->converter_ = std::make_unique<Converter>();
    decoder->converter_->cnv = std::move(opened);
    if (found == tables.end()) {
        std::unique_ptr<Table> table;
        if (ucnv_getMaxCharSize(cnv) == 1 && ucnv_getType(cnv) == UCNV_SBCS) {
            table = std::make_unique<Table>();
            for (unsigned byte = 0; byte < 256; ++byte) {
                char in = static_cast<char>(byte);
                std::string utf8;
                decoder->convert(std::string_view(&in, 1), true, utf8);
                ucnv_reset(cnv);
                Table::Glyph &g = table->glyphs[byte];
                g.len = static_cast<uint8_t>(std::min<size_t>(utf8.size(), sizeof g.bytes));
                std::memcpy(g.bytes, utf8.data(), g.len);
            }
            table->asciiSame = true;
            for (unsigned byte = 0; byte < 0x80; ++byte)
                if (table->glyphs[byte].len != 1 || table->glyphs[byte].bytes[0] != static_cast<char>(byte))
                    table->asciiSame = false;
        }
        found = tables.emplace(icuName, std::move(table)).first;
    }
    if (found->second) {
        decoder->mode_ = Mode::Table;
        decoder->table_ = found->second.get();
        decoder->converter_.reset();
    }
    return decoder;
}

void PartDecoder::convert(std::string_view bytes, bool flush, std::string &out) {
    UChar units[1024];
    const char *source = bytes.data();
    const char *sourceEnd = source + bytes.size();
    for (;;) {
        UChar *target = units;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(converter_->cnv.get(), &target, units + 1024, &source, sourceEnd, nullptr, flush, &err);
        int32_t count = static_cast<int32_t>(target - units);
        if (count > 0) {
            char utf8[1024 * 3];
            int32_t length = 0;
            UErrorCode convErr = U_ZERO_ERROR;
            u_strToUTF8WithSub(utf8, sizeof utf8, &length, units, count, 0xFFFD, nullptr, &convErr);
            if (U_SUCCESS(convErr)) out.append(utf8, static_cast<size_t>(length));
        }
        if (err != U_BUFFER_OVERFLOW_ERROR) return;
    }
}

// The length of the UTF-8 sequence at the start of text, 0 when it is not
// one; -1 when text ends inside a sequence that may still be good.
static int SequenceLength(std::string_view text) {
    unsigned char c = static_cast<unsigned char>(text[0]);
    int length = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (length == 0) return 0;
    for (int k = 1; k < length; ++k) {
        if (static_cast<size_t>(k) >= text.size()) return -1;
        unsigned char t = static_cast<unsigned char>(text[k]);
        unsigned char low = 0x80, high = 0xBF;
        if (k == 1 && c == 0xE0) low = 0xA0;
        if (k == 1 && c == 0xED) high = 0x9F;
        if (k == 1 && c == 0xF0) low = 0x90;
        if (k == 1 && c == 0xF4) high = 0x8F;
        if (t < low || t > high) return 0;
    }
    return length;
}

// How many of the bytes from the first are ASCII: sixteen at a time where
// the compiler targets SSE2, eight otherwise.
static size_t AsciiRun(std::string_view bytes) {
    const char *p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const unsigned high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))));
        if (high != 0) return i + static_cast<size_t>(__builtin_ctz(high));
    }
#else
    for (uint64_t word; i + 8 <= n && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0);) i += 8;
#endif
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

// The length of the longest start of bytes that is valid UTF-8 (ASCII runs
// at once, and a two-byte sequence, the commonest in Latin text, without
// the general test).
static size_t ValidPrefix(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        i += AsciiRun(bytes.substr(i));
        if (i == bytes.size()) break;
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0xC2 && c < 0xE0 && i + 1 < bytes.size() &&
            (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        int length = SequenceLength(bytes.substr(i));
        if (length <= 0) return i;
        i += static_cast<size_t>(length);
    }
    return i;
}

void PartDecoder::putUtf8(std::string_view bytes, std::string &out) {
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_ + std::string(bytes);
        pending_.clear();
        bytes = joined;
    }
    size_t copied = 0;
    for (;;) {
        size_t i = copied + ValidPrefix(bytes.substr(copied));
        out.append(bytes.substr(copied, i - copied));
        if (i == bytes.size()) return;
        if (SequenceLength(bytes.substr(i)) < 0) {  // cut at the end of the piece: the next completes it
            pending_.assign(bytes.substr(i));
            return;
        }
        out.append("\xEF\xBF\xBD");
        copied = i + 1;
    }
}

bool IsValidUtf8(std::string_view text) { return ValidPrefix(text) == text.size(); }

std::string ValidUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    PartDecoder utf8("UTF-8");
    utf8.mode_ = PartDecoder::Mode::Utf8;
    utf8.put(text, out);
    utf8.finish(out);
    return out;
}

std::string ValidUtf8(std::string &&text) {
    if (IsValidUtf8(text)) return std::move(text);
    return ValidUtf8(std::string_view(text));
}

void PartDecoder::put(std::string_view bytes, std::string &out) {
    switch (mode_) {
    case Mode::Utf8: putUtf8(bytes, out); return;
    case Mode::Table: {
        char buffer[4 * 1024];
        size_t i = 0;
        while (i < bytes.size()) {
            char *p = buffer;
            size_t end = std::min(bytes.size(), i + 1024);
            while (i < end) {
                uint64_t word;
                if (table_->asciiSame && i + 8 <= end &&
                    (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080ull) == 0)) {
                    std::memcpy(p, &word, 8);
                    p += 8;
                    i += 8;
                    continue;
                }
                const Table::Glyph &g = table_->glyphs[static_cast<unsigned char>(bytes[i++])];
                std::memcpy(p, g.bytes, 4);
                p += g.len;
            }
            out.append(buffer, static_cast<size_t>(p - buffer));
        }
        return;
    }
    case Mode::Icu: convert(bytes, false, out); return;
    }
}

bool PartDecoder::pending() const {
    switch (mode_) {
    case Mode::Utf8: return !pending_.empty();
    case Mode::Table: return false;
    case Mode::Icu: {
        UErrorCode err = U_ZERO_ERROR;
        const int32_t bytes = ucnv_toUCountPending(converter_->cnv.get(), &err);
        return U_SUCCESS(err) && bytes > 0;
    }
    }
    return false;
}

void PartDecoder::finish(std::string &out) {
    switch (mode_) {
    case Mode::Utf8:
        if (!pending_.empty()) out.append("\xEF\xBF\xBD");
        pending_.clear();
        return;
    case Mode::Table: return;
    case Mode::Icu:
        convert({}, true, out);
        ucnv_reset(converter_->cnv.get());
        return;
    }
}

}  // namespace vs_text::hostkit::detail
