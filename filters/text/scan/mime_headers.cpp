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

const char *TextOf(const LineRecord *line) { return reinterpret_cast<const char *>(line->text); }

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
            copied_ = CopyLower(TextOf(line), lower_, prefix);
        } else {
            lower_[0] = 0;
        }
    }
    bool BeginsWith(Keyword k) const { return BeginsWithKeyword(lower_, k); }
    // The whole line, lower-cased; its length is Length().
    const char *Whole() {
        if (!whole_) {
            copied_ = CopyLower(TextOf(line_), lower_, textLength_);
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

// A quoted boundary ends at its closing quote; one without quotes is a
// token, which ends at the quote, semicolon or blank that follows it too.
void SetDelimiters(const LineRecord *line, uint16_t at, uint16_t end, ScanState *scan) {
    const bool quoted = at < end && line->text[at] == '"';
    const std::string_view stops = quoted ? std::string_view("\"") : std::string_view("\"; \t");
    MimeText open{};
    open.text[0] = '-';
    open.text[1] = '-';
    open.length = static_cast<uint8_t>(
        2 + CopyValue(line, at, end, stops, open.text + 2, kMaxBoundary - 2));
    OpenLevelForBoundary(scan);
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

// A Content-Type line, or the line after one: its boundary or name.
void ReadContentTypeParameters(const LineRecord *line, LowerLine &lower, ScanState *scan) {
    scan->contentTypeCont = scan->contentTypeCont != 0 ? 0 : 1;
    const int32_t at = lower.Find(geninit::kBoundary);
    if (at >= 0) {
        SetDelimiters(line, static_cast<uint16_t>(at + geninit::KeywordLength(geninit::kBoundary)),
                      lower.Length(), scan);
    } else {
        LookForName(line, lower, scan);
    }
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

// The blank line that ends a header block.
void EndHeaderBlock(LineRecord *line, ScanState *scan) {
    EndLevelHeaderBlock(scan);
    if (scan->encoding == ENC_QUOTED) scan->scanFlags |= SCAN_QUOTED;
    if (scan->encoding == ENC_BASE64) line->lineFlags |= LINE_DATA_BEGIN;
    const uint16_t seen = MIME_IN_PARTS | MIME_PREAMBLE;
    if ((scan->mimeState & MIME_BOUNDARY) != 0 && (scan->mimeState & seen) == 0) {
        scan->mimeState |= MIME_PREAMBLE;
    }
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
    if (scan->contentTypeCont != 0 || lower.BeginsWith(geninit::kContentType)) {
        ReadContentTypeParameters(line, lower, scan);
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
    const uint16_t lastStart = static_cast<uint16_t>(hayLen - needleLen);
    // The first byte is tested here, the rest only where it matched: a
    // parameter's name is looked for at every place of a header line.
    const char first = needle[0];
    for (uint16_t start = 0; start <= lastStart; ++start) {
        if (hay[start] != first) continue;
        if (std::memcmp(hay + start + 1, needle + 1, needleLen - 1u) == 0) {
            if (indexOut != nullptr) *indexOut = start;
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
    return strcmpn(delimiter.text, TextOf(line), n) == 0;
}

bool BeginsWithKeyword(const char *lower, geninit::Keyword k) {
    return strcmpn(geninit::KeywordText(k), lower, geninit::KeywordLength(k)) == 0;
}

}  // namespace vs_text
