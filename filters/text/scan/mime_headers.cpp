/*
 * mime_headers.cpp - MIME header recognition and quoted-printable display.
 *
 * Once a keyword line has put the scanner into MIME header mode, every line
 * outside encoded data comes here.  LookForMimeHeaders learns the boundary
 * of a multipart message, the name of an attached file and the transfer
 * encoding of a part, marks the blank line after which a base64 part's data
 * begins and follows the preamble and the first delimiter.
 * CheckQuotedData takes the lines of a quoted-printable body: it decodes them
 * for display and notices the delimiter that ends the body.  All state lives
 * in the ScanState (and so in the save area); nothing here sends output.
 *
 * Keyword tests are made on a lower-case copy of the line, so headers match
 * in any case; parameter values are copied from the line itself and keep
 * their case.  msubstr, mtolower and mtolowern are the small string helpers
 * shared with the line scanner.
 */
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scan/decoders.h"
#include "scan/gen_tables.h"
#include "scan/mime_headers.h"
#include "scan/mime_levels.h"

namespace vs_text {

namespace {

using geninit::Keyword;

// "content-transfer-encoding:", the longest keyword a line must begin with.
constexpr uint16_t kLongestKeyword = 26;

// The boundary with its two leading hyphens; two more make the closing
// delimiter, which must still fit the field.
constexpr uint16_t kMaxBoundary = kMimeTextMax - 2;
constexpr uint16_t kMaxName = kMimeTextMax;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lower-cases at most n bytes of src, stopping at its zero, into dst and
// terminates it.  Result: the bytes copied.
uint16_t CopyLower(const char *src, char *dst, uint16_t n) {
    uint16_t i = 0;
    for (; i < n && src[i] != 0; ++i) dst[i] = LowerAscii(src[i]);
    dst[i] = 0;
    return i;
}

// CopyLower for a src that holds n bytes (a line's text, whose length n
// is at most): sixteen bytes at a time while no zero byte comes, the rest
// by CopyLower.  A header line's parameters are looked for in a lower-case
// copy of the whole line.
uint16_t CopyLowerHeld(const char *src, char *dst, uint16_t n) {
    uint16_t i = 0;
#if defined(__SSE2__)
    // 'A' to 'Z', biased so that 'A' becomes -128, are the bytes below
    // -128 + 26 as signed bytes; each gets 0x20.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80 - 'A'));
    const __m128i bound = _mm_set1_epi8(static_cast<char>(-128 + 26));
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0) break;
        const __m128i capital = _mm_cmplt_epi8(_mm_add_epi8(v, bias), bound);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_or_si128(v, _mm_and_si128(capital, caseBit)));
    }
#endif
    return static_cast<uint16_t>(i + CopyLower(src + i, dst + i, static_cast<uint16_t>(n - i)));
}

const char *TextOf(const LineRecord *line) { return reinterpret_cast<const char *>(line->text); }

// strcmpn(a, text, n) == 0, by one memcmp in place of its byte loop, for a
// text whose byte held is a zero (a line's or a lower-case copy's end): an
// a that runs on past held differs there, and no byte after it is read.
bool HeldBeginsWith(const char *text, size_t held, const char *a, uint16_t n) {
    if (a[0] == 0) return text[0] == 0;
    const size_t m = strnlen(a, n);  // strcmpn stops at a's zero
    return m <= held && std::memcmp(a, text, m) == 0;
}

// The lower-case copy of a line, made only as far as the tests need it: the
// keyword tests look at a prefix, the parameter searches at the whole line.
class LowerLine {
public:
    // Every keyword a line may begin with begins with "co" in any case: a
    // line that begins otherwise (most lines of a body) is not copied for
    // them.  text[1] is always there: the zeros after the text follow even
    // an empty line.
    static bool MayBeginKeyword(const LineRecord *line) {
        return (line->text[0] | 0x20) == 'c' && (line->text[1] | 0x20) == 'o';
    }
    explicit LowerLine(const LineRecord *line) : line_(line), textLength_(LineTextLength(line)) {
        const uint16_t prefix = textLength_ < kLongestKeyword ? textLength_ : kLongestKeyword;
        if (MayBeginKeyword(line)) {
            copied_ = CopyLowerHeld(TextOf(line), lower_, prefix);
        } else {
            lower_[0] = 0;
        }
    }
    bool BeginsWith(Keyword k) const {
        return HeldBeginsWith(lower_, copied_, geninit::KeywordText(k), geninit::KeywordLength(k));
    }
    // The whole line, lower-cased; its length is Length().
    const char *Whole() {
        if (!whole_) {
            copied_ = CopyLowerHeld(TextOf(line_), lower_, textLength_);
            whole_ = true;
        }
        return lower_;
    }
    uint16_t Length() {
        Whole();
        return copied_;
    }
    // Index of keyword k in the whole line, or -1.
    int32_t Find(Keyword k) {
        const char *hay = Whole();
        uint16_t index = 0;
        if (msubstr(hay, copied_, geninit::KeywordText(k), geninit::KeywordLength(k), &index) != 0) {
            return -1;
        }
        return index;
    }

private:
    const LineRecord *line_;
    uint16_t textLength_;
    uint16_t copied_ = 0;
    bool whole_ = false;
    char lower_[kLineTextSize];
};

// Copies the parameter value at text[at] (one opening double quote skipped)
// into dst until the end of the line (end bytes), a byte of stops, or room
// characters; terminates dst.  Result: the characters copied.
uint16_t CopyValue(const LineRecord *line, uint16_t at, uint16_t end, std::string_view stops,
                   char *dst, uint16_t room) {
    if (at < end && line->text[at] == '"') ++at;
    uint16_t copied = 0;
    for (; at < end && copied < room; ++at) {
        const char c = static_cast<char>(line->text[at]);
        if (stops.find(c) != std::string_view::npos) break;
        dst[copied++] = c;
    }
    dst[copied] = 0;
    return copied;
}

// What contentTypeCont says of the next line.
constexpr uint16_t kTypeNotContinued = 0;
// The line right after a Content-Type line: searched whatever it holds.
constexpr uint16_t kTypeNextLine = 1;
// The Content-Type field goes on: its folded lines (those that begin with a
// space or a tab) are searched, however many there are.
constexpr uint16_t kTypeFolded = 2;

bool IsFoldedLine(const LineRecord *line) {
    return line->len > 0 && (line->text[0] == ' ' || line->text[0] == '\t');
}

// A boundary parameter found in a line: boundary=VALUE, or in the form of
// RFC 2231, boundary*N=VALUE (one section of a value given in pieces) and
// boundary*=, boundary*N*= (percent-encoded, the first section led by a
// charset and a language in single quotes).
struct BoundaryParameter {
    uint16_t valueAt;  // index of the value in the line, after any blanks
    int32_t section;   // kWholeValue, or the section number
    bool extended;     // percent-encoded
};
constexpr int32_t kWholeValue = -1;

constexpr uint16_t kBoundaryWord = 8;  // "boundary", the keyword without its '='

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads what follows the word "boundary" at lower[at]; false when it is no
// parameter (boundaryless, boundary-x=...).
bool ReadBoundaryParameter(const char *lower, uint16_t end, uint16_t at, BoundaryParameter *found) {
    found->section = kWholeValue;
    found->extended = false;
    if (at < end && lower[at] == '*') {
        ++at;
        if (at < end && lower[at] >= '0' && lower[at] <= '9') {
            int32_t section = 0;
            for (; at < end && lower[at] >= '0' && lower[at] <= '9'; ++at)
                section = section < 10000 ? section * 10 + (lower[at] - '0') : section;
            found->section = section;
            if (at < end && lower[at] == '*') {
                found->extended = true;
                ++at;
            }
        } else {
            found->extended = true;
        }
    }
    while (at < end && IsBlank(lower[at])) ++at;
    if (at >= end || lower[at] != '=') return false;
    ++at;
    while (at < end && IsBlank(lower[at])) ++at;
    found->valueAt = at;
    return true;
}

uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    const char lower = LowerAscii(c);
    if (lower >= 'a' && lower <= 'f') return static_cast<uint8_t>(lower - 'a' + 10);
    return 0xFF;
}

// An extended value in place: the charset and language of a first section
// dropped, %XX turned into its byte.  Result: its new length.
uint16_t DecodeExtendedValue(char *value, uint16_t length, bool first) {
    uint16_t from = 0;
    if (first) {
        const char *quote = static_cast<const char *>(std::memchr(value, '\'', length));
        const char *second =
            quote == nullptr ? nullptr
                             : static_cast<const char *>(std::memchr(
                                   quote + 1, '\'', static_cast<size_t>(value + length - quote - 1)));
        if (second != nullptr) from = static_cast<uint16_t>(second + 1 - value);
    }
    uint16_t out = 0;
    for (uint16_t i = from; i < length; ++i) {
        if (value[i] == '%' && i + 2 < length && HexValue(value[i + 1]) < 16 &&
            HexValue(value[i + 2]) < 16) {
            value[out++] = static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            i = static_cast<uint16_t>(i + 2);
        } else {
            value[out++] = value[i];
        }
    }
    value[out] = 0;
    return out;
}

// A quoted boundary ends at its closing quote; one without quotes is a
// token, which ends at the quote, semicolon or blank that follows it too.
// A whole value, or the first section of one, sets the delimiters; a later
// section adds to the boundary the same header block has begun.
void TakeBoundary(const LineRecord *line, const BoundaryParameter &p, uint16_t end, ScanState *scan) {
    const bool first = p.section == kWholeValue || p.section == 0;
    if (!first && ((scan->mimeState & MIME_BOUNDARY) == 0 || (scan->nestFlags & NEST_LEVEL_OPENED) == 0))
        return;
    const uint16_t at = p.valueAt;
    const bool quoted = at < end && line->text[at] == '"';
    const std::string_view stops = quoted ? std::string_view("\"") : std::string_view("\"; \t");
    MimeText open{};
    uint16_t kept = 2;
    if (first) {
        open.text[0] = '-';
        open.text[1] = '-';
    } else {
        kept = scan->boundary.length < kMaxBoundary ? scan->boundary.length : kMaxBoundary;
        std::memcpy(open.text, scan->boundary.text, kept);
    }
    char value[kMimeTextMax + 1];
    uint16_t length = CopyValue(line, at, end, stops, value, kMimeTextMax);
    if (p.extended) length = DecodeExtendedValue(value, length, first);
    const uint16_t room = static_cast<uint16_t>(kMaxBoundary - kept);
    if (length > room) length = room;
    std::memcpy(open.text + kept, value, length);
    open.length = static_cast<uint8_t>(kept + length);
    if (first) OpenLevelForBoundary(scan);
    SetInnermostDelimiters(scan, open);
}

void SetName(const LineRecord *line, uint16_t at, uint16_t end, ScanState *scan) {
    const uint16_t length = CopyValue(line, at, end, "\";\r\n", scan->mimeName.text, kMaxName);
    scan->mimeName.length = static_cast<uint8_t>(length);
}

// Value of the name= parameter, when the line has one, into mimeName.
void LookForName(const LineRecord *line, LowerLine &lower, ScanState *scan) {
    const int32_t at = lower.Find(geninit::kName);
    if (at >= 0) {
        SetName(line, static_cast<uint16_t>(at + geninit::KeywordLength(geninit::kName)),
                lower.Length(), scan);
    }
}

// The boundary parameters of the line, in order; true when it has one.
bool LookForBoundaries(const LineRecord *line, LowerLine &lower, ScanState *scan) {
    const char *text = lower.Whole();
    const uint16_t end = lower.Length();
    const char *word = geninit::KeywordText(geninit::kBoundary);
    bool found = false;
    uint16_t from = 0;
    uint16_t index = 0;
    while (from < end &&
           msubstr(text + from, static_cast<uint16_t>(end - from), word, kBoundaryWord, &index) == 0) {
        const uint16_t after = static_cast<uint16_t>(from + index + kBoundaryWord);
        BoundaryParameter p{};
        if (ReadBoundaryParameter(text, end, after, &p)) {
            TakeBoundary(line, p, end, scan);
            found = true;
        }
        from = after;
    }
    return found;
}

// A Content-Type of message/*: the body is a message, with a header block
// of its own.
bool DeclaresMessage(LowerLine &lower) {
    const char *text = lower.Whole();
    const uint16_t end = lower.Length();
    uint16_t i = geninit::KeywordLength(geninit::kContentType);
    while (i < end && IsBlank(text[i])) ++i;
    return end - i >= 8 && std::memcmp(text + i, "message/", 8) == 0;
}

// A Content-Type line, or a line that continues one: its boundary or name.
void ReadContentTypeParameters(const LineRecord *line, LowerLine &lower, ScanState *scan,
                               bool typeLine) {
    if (typeLine) {
        scan->contentTypeCont = kTypeNextLine;
        scan->scanFlags = static_cast<uint16_t>(DeclaresMessage(lower)
                                                    ? scan->scanFlags | SCAN_INNER_MESSAGE
                                                    : scan->scanFlags & ~SCAN_INNER_MESSAGE);
    } else {
        scan->contentTypeCont = IsFoldedLine(line) ? kTypeFolded : kTypeNotContinued;
    }
    if (!LookForBoundaries(line, lower, scan)) LookForName(line, lower, scan);
}

// The line belongs to the Content-Type field read last.
bool ContinuesContentType(const LineRecord *line, const ScanState *scan) {
    if (scan->contentTypeCont == kTypeNextLine) return true;
    return scan->contentTypeCont == kTypeFolded && IsFoldedLine(line);
}

uint16_t TransferEncodingOf(LowerLine &lower) {
    const char *text = lower.Whole();
    const uint16_t end = lower.Length();
    uint16_t i = geninit::KeywordLength(geninit::kContentTransferEncoding);
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    const char *value = text + i;
    if (BeginsWithKeyword(value, geninit::kBase64Word)) return ENC_BASE64;
    if (BeginsWithKeyword(value, geninit::kQuotedPrintable)) return ENC_QUOTED;
    return ENC_MIME_UNKNOWN;
}

// In a mail file, the headers of a message that gave no boundary (and whose
// body is no message of its own) are over: only a multipart has parts
// (RFC 2046), so the body's lines are text, quoted-printable or base64
// as the headers said, and no line of it is a MIME header.
void EnterMailBody(ScanState *scan) {
    scan->scanFlags |= SCAN_MAIL_BODY;
    if (scan->encoding != ENC_QUOTED && scan->encoding != ENC_BASE64)
        scan->mimeState = static_cast<uint16_t>(scan->mimeState & ~MIME_PART);
}

// The blank line that ends a header block.
void EndHeaderBlock(LineRecord *line, ScanState *scan) {
    EndLevelHeaderBlock(scan);
    const bool innerMessage = (scan->scanFlags & SCAN_INNER_MESSAGE) != 0;
    scan->scanFlags = static_cast<uint16_t>(scan->scanFlags & ~SCAN_INNER_MESSAGE);
    if (scan->encoding == ENC_QUOTED) scan->scanFlags |= SCAN_QUOTED;
    if (scan->encoding == ENC_BASE64) line->lineFlags |= LINE_DATA_BEGIN;
    const uint16_t seen = MIME_IN_PARTS | MIME_PREAMBLE;
    if ((scan->mimeState & MIME_BOUNDARY) != 0 && (scan->mimeState & seen) == 0) {
        scan->mimeState |= MIME_PREAMBLE;
    }
    if ((scan->scanFlags & SCAN_MAIL_FILE) && (scan->mimeState & MIME_BOUNDARY) == 0 && !innerMessage)
        EnterMailBody(scan);
}

bool HasBoundary(const ScanState *scan) { return (scan->mimeState & MIME_BOUNDARY) != 0; }

// A delimiter line met among headers or a body that is shown as text.
void FollowDelimiter(const LineRecord *line, ScanState *scan) {
    const DelimiterMatch match = MatchDelimiter(line, scan);
    if (match.level == kNoLevel) return;
    if (match.innermost && (scan->mimeState & MIME_IN_PARTS) == 0) {
        // The first delimiter: the preamble is over, the first part begins.
        scan->mimeState = static_cast<uint16_t>((scan->mimeState | MIME_IN_PARTS) & ~MIME_PREAMBLE);
        EndLevelHeaderBlock(scan);
        return;
    }
    LeaveForDelimiter(scan, match);
}

// A line that names no MIME field: it may end a header block or be a delimiter.
void FollowOtherLine(LineRecord *line, ScanState *scan) {
    if (line->len == 0 && (scan->mimeState & MIME_CLOSED) == 0) {
        EndHeaderBlock(line, scan);
    } else if (HasBoundary(scan)) {
        FollowDelimiter(line, scan);
    }
}

// A line that may name a MIME field, or the one after a Content-Type line.
// Kept out of LookForMimeHeaders, whose common path then needs no frame.
[[gnu::noinline]] void ReadFieldLine(LineRecord *line, ScanState *scan) {
    LowerLine lower(line);
    const bool typeLine = lower.BeginsWith(geninit::kContentType);
    if (typeLine || ContinuesContentType(line, scan)) {
        ReadContentTypeParameters(line, lower, scan, typeLine);
    } else {
        scan->contentTypeCont = kTypeNotContinued;
    }
    if (lower.BeginsWith(geninit::kContentTransferEncoding)) {
        scan->encoding = TransferEncodingOf(lower);
    } else if (lower.BeginsWith(geninit::kContentDisposition)) {
        LookForName(line, lower, scan);
    } else {
        FollowOtherLine(line, scan);
    }
}

}  // namespace

void LookForMimeHeaders(LineRecord *line, ScanState *scan) {
    // Most lines here are a part's body, which begin with no keyword (every
    // keyword begins with "co"): they are not looked at further.
    if (scan->contentTypeCont == 0 && !LowerLine::MayBeginKeyword(line)) {
        FollowOtherLine(line, scan);
    } else {
        ReadFieldLine(line, scan);
    }
}

void CheckQuotedData(LineRecord *line, ScanState *scan) {
    const DelimiterMatch match = MatchDelimiter(line, scan);
    if (match.level == kNoLevel) {
        DecodeQuoted(line);
        return;
    }
    scan->scanFlags = static_cast<uint16_t>(scan->scanFlags & ~SCAN_QUOTED);
    if (match.closing && match.level == 0) {
        // The message is over; plain text follows.
        scan->mimeState = static_cast<uint16_t>(scan->mimeState & ~MIME_PART);
    } else {
        // The next part's headers follow, or the rest of the part that held
        // the level just closed; until headers name a transfer encoding the
        // part is not quoted-printable.
        scan->encoding = ENC_MIME_UNKNOWN;
    }
    LeaveForDelimiter(scan, match);
}

int16_t msubstr(const char *hay, uint16_t hayLen, const char *needle, uint16_t needleLen,
                uint16_t *indexOut) {
    if (needleLen > hayLen) return -1;
    if (needleLen == 0) {
        if (indexOut != nullptr) *indexOut = 0;
        return 0;
    }
    const size_t lastStart = static_cast<size_t>(hayLen - needleLen);
    // The places of the first byte are found by memchr, the rest tested
    // only there: a parameter's name is looked for in every header line
    // that may hold one.
    const char first = needle[0];
    for (size_t start = 0; start <= lastStart; ++start) {
        const void *at = std::memchr(hay + start, first, lastStart - start + 1);
        if (at == nullptr) return -1;
        start = static_cast<size_t>(static_cast<const char *>(at) - hay);
        if (std::memcmp(hay + start + 1, needle + 1, needleLen - 1u) == 0) {
            if (indexOut != nullptr) *indexOut = static_cast<uint16_t>(start);
            return 0;
        }
    }
    return -1;
}

void mtolower(const char *src, char *dst) {
    size_t i = 0;
    for (; src[i] != 0; ++i) dst[i] = LowerAscii(src[i]);
    dst[i] = 0;
}

void mtolowern(const char *src, char *dst, uint16_t n) { CopyLower(src, dst, n); }

bool BeginsWithDelimiter(const LineRecord *line, const MimeText &delimiter) {
    const uint16_t n = delimiter.length < kMimeTextMax ? delimiter.length : kMimeTextMax;
    // Most lines of a part differ at once (every delimiter begins with its
    // hyphens): strcmpn's answer for them, without the call.
    const char first = delimiter.text[0];
    if (n != 0 && first != 0 && first != TextOf(line)[0]) return false;
    return HeldBeginsWith(TextOf(line), LineTextLength(line), delimiter.text, n);
}

bool BeginsWithKeyword(const char *lower, geninit::Keyword k) {
    return strcmpn(geninit::KeywordText(k), lower, geninit::KeywordLength(k)) == 0;
}

}  // namespace vs_text
