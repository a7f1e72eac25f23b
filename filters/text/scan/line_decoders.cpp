/*
 * line_decoders.cpp - in-place decoding of one scanned line, and strcmpn.
 *
 * DecodeLine serves the formats with a length character (uuencode, xxencode
 * and data with a table of its own; only scan->decodeTable differs),
 * DecodeBase64 and DecodeQuoted the MIME transfer encodings, and
 * DecodeMimeLine picks one of the two by scan->encoding.  Each decoder makes
 * one pass over the line into a work area on the stack, sized for the
 * longest output the line text can give, then copies the result over the
 * text, sets len and LINE_DECODED and terminates the text with two zeros
 * again.  Nothing here touches the heap.  The one state kept is base64's:
 * the values of a group a line leaves unfinished wait in the scan state for
 * the next line of the data (a long line comes in pieces, and writers may
 * cut lines anywhere), until FlushBase64 ends the data.
 *
 * The length-character formats never reject a character: one outside the
 * alphabet (a byte of 128 or more included) has the value 255, which the
 * group masks turn into 63; judging whether a line is data is the data-line
 * test's task.  Base64 passes over characters outside its alphabet, as
 * RFC 2045 asks: they carry no bits.
 */
#include <array>
#include <cstring>

#include "charinput/byte_runs.h"
#include "scan/decoders.h"

namespace vs_text {

namespace {

// A length character gives at most 63 bytes: 21 groups of three.
constexpr uint16_t kMaxLineCount = 63;
constexpr size_t kLengthLineWork = kMaxLineCount;
static_assert(kMaxLineCount % 3 == 0, "whole groups fill the work area exactly");

// The longest base64 text, with the three values a line before it may have
// left, gives three bytes per four values.
constexpr size_t kBase64Work = (kMaxTextBytes + kBase64GroupChars - 1) / 4 * 3;
static_assert(kBase64Work <= kMaxTextBytes, "the decoded bytes fit the text they replace");

// The largest value a character of an alphabet of 64 has.
constexpr uint8_t kMaxSixBitValue = 63;

// Quoted-printable lines longer than this are left as they are; the output
// is never longer than the input.
constexpr uint16_t kMaxQuotedLine = 1024;
static_assert(kMaxQuotedLine <= kMaxTextBytes);

// The three bytes of a group of four 6-bit values.  A value of 255 acts as 63.
void PutGroup(const uint8_t v[4], uint8_t *out) {
    const uint8_t a = v[0] & 0x3F, b = v[1] & 0x3F, c = v[2] & 0x3F, d = v[3] & 0x3F;
    out[0] = static_cast<uint8_t>((a << 2) | (b >> 4));
    out[1] = static_cast<uint8_t>(((b << 4) & 0xF0) | (c >> 2));
    out[2] = static_cast<uint8_t>(((c << 6) & 0xC0) | d);
}

// The bytes of a group cut short after `got` values: two give one byte,
// three give two, fewer give none.  Result: the bytes written to out.
uint16_t PutPartialGroup(uint8_t v[kBase64GroupChars], uint16_t got, uint8_t *out) {
    if (got < 2) return 0;
    for (uint16_t k = got; k < kBase64GroupChars; ++k) v[k] = 0;
    uint8_t group[3];
    PutGroup(v, group);
    std::memcpy(out, group, got - 1u);
    return static_cast<uint16_t>(got - 1);
}

// Replaces the line's text with count decoded bytes.
void StoreDecoded(LineRecord *line, const uint8_t *work, uint16_t count) {
    std::memcpy(line->text, work, count);
    line->text[count] = 0;
    line->text[count + 1] = 0;
    line->len = count;
    line->lineFlags |= LINE_DECODED;
}

// A line that carries nothing: empty text, len 0.
void MakeEmpty(LineRecord *line) {
    line->text[0] = 0;
    line->text[1] = 0;
    line->len = 0;
}

// '0'..'9' and 'A'..'F' give 0..15; any other byte kNotHex, so that a pair
// is hex exactly when the two values or'd stay below it.  A table: escapes
// are most of the bytes of quoted-printable UTF-8.
constexpr uint8_t kNotHex = 16;
constexpr std::array<uint8_t, 256> kQuotedDigits = [] {
    std::array<uint8_t, 256> digits{};
    for (unsigned c = 0; c < 256; ++c) {
        digits[c] = c >= '0' && c <= '9'   ? static_cast<uint8_t>(c - '0')
                    : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10)
                                           : kNotHex;
    }
    return digits;
}();

uint8_t QuotedDigit(uint8_t c) { return kQuotedDigits[c]; }

}  // namespace

int16_t strcmpn(const char *a, const char *b, uint16_t n) {
    if (a[0] == 0 && b[0] != 0) return -1;
    for (uint16_t i = 0; i < n && a[i] != 0; ++i) {
        const uint8_t ca = static_cast<uint8_t>(a[i]);
        const uint8_t cb = static_cast<uint8_t>(b[i]);
        if (ca != cb) return static_cast<int16_t>(ca - cb);
    }
    return 0;
}

bool DecodeLine(LineRecord *line, const ScanState *scan) {
    if ((scan->scanFlags & SCAN_TABLE_LOADED) == 0) return false;
    const uint8_t first = LineByte(line, 0);
    const uint8_t count = TableValue(scan->decodeTable, first);
    // An empty line, or a length character without a value (255, or anything
    // a table could hold above 63): the line carries no bytes.
    if (first == 0 || count > kMaxLineCount) {
        MakeEmpty(line);
        return false;
    }
    uint8_t work[kLengthLineWork];
    uint16_t in = 1;
    for (uint16_t out = 0; out < count; out += 3, in += 4) {
        uint8_t v[4];
        for (uint16_t k = 0; k < 4; ++k) {
            v[k] = TableValue(scan->decodeTable, LineByte(line, static_cast<uint16_t>(in + k)));
        }
        PutGroup(v, work + out);
    }
    StoreDecoded(line, work, count);
    return true;
}

void DecodeBase64(LineRecord *line, ScanState *scan) {
    const uint16_t n = LineTextLength(line);
    Base64Carry &carry = scan->base64Carry;
    uint8_t v[kBase64GroupChars] = {0, 0, 0, 0};
    uint16_t got = carry.pending < kBase64GroupChars ? carry.pending : 0;
    for (uint16_t k = 0; k < got; ++k) v[k] = carry.values[k];
    uint8_t work[kBase64Work];
    uint16_t out = 0;
    uint16_t i = 0;
    for (; i < n && line->text[i] != 0 && line->text[i] != '='; ++i) {
        // Characters outside the alphabet (a line of hyphens, a list's
        // footer, a stray '*') carry no value: they are passed over.
        const uint8_t value = TableValue(scan->decodeTable, line->text[i]);
        if (value > kMaxSixBitValue) continue;
        v[got++] = value;
        if (got < kBase64GroupChars) continue;
        PutGroup(v, work + out);
        out = static_cast<uint16_t>(out + 3);
        got = 0;
    }
    if (i < n && line->text[i] == '=') {
        // Padding ends the data of the line: the group ends here.
        out = static_cast<uint16_t>(out + PutPartialGroup(v, got, work + out));
        got = 0;
    }
    carry.pending = static_cast<uint8_t>(got);
    for (uint16_t k = 0; k < got; ++k) carry.values[k] = v[k];
    StoreDecoded(line, work, out);
}

void FlushBase64(LineRecord *line, ScanState *scan) {
    Base64Carry &carry = scan->base64Carry;
    const uint16_t got = carry.pending < kBase64GroupChars ? carry.pending : 0;
    uint8_t v[kBase64GroupChars] = {0, 0, 0, 0};
    for (uint16_t k = 0; k < got; ++k) v[k] = carry.values[k];
    carry.pending = 0;
    const uint16_t len = LineTextLength(line);
    uint8_t bytes[3];
    const uint16_t added = PutPartialGroup(v, got, bytes);
    if (added == 0 || len + added > kMaxTextBytes) return;
    std::memcpy(line->text + len, bytes, added);
    line->text[len + added] = 0;
    line->text[len + added + 1] = 0;
    line->len = static_cast<uint16_t>(len + added);
    line->lineFlags |= LINE_DECODED;
}

void DecodeQuoted(LineRecord *line) {
    if (line->len > kMaxQuotedLine) return;
    // Positions as size_t: the run loop is entered at every escape, and
    // 16-bit ones cost it a widening at each use.
    const size_t n = line->len;
    const uint8_t *const text = line->text;
    uint8_t work[kLineTextSize];
    size_t out = 0;
    size_t i = 0;
    for (;;) {
        // The text up to the next '=' is copied as it is found, sixteen
        // bytes at a time up to the line's end: the loads may reach into
        // the rest of text (which ends no run), and out <= i, so the
        // copy's room, kLineTextSize - i bytes from work + out, lies in work.
        const size_t run = CopyRunUntil(text + i, n - i, kLineTextSize - i, '=', work + out);
        i += run;
        out += run;
        if (i >= n) break;
        // At a '=', and at each one right after it: escapes come in runs (a
        // character of UTF-8 is two or three of them).
        do {
            if (i + 1 == n) {
                // A soft line break: one zero byte, which the line writers pass over.
                work[out++] = 0;
                i = n;
                break;
            }
            const uint8_t high = i + 2 < n ? QuotedDigit(text[i + 1]) : kNotHex;
            const uint8_t low = i + 2 < n ? QuotedDigit(text[i + 2]) : kNotHex;
            if ((high | low) < kNotHex) {
                work[out++] = static_cast<uint8_t>(high * 16 + low);
                i += 3;
            } else {
                // A malformed '=' (one digit before the line's end, a pair
                // that is no hex, "==") stays as it stands.
                work[out++] = '=';
                ++i;
            }
        } while (i < n && text[i] == '=');
        if (i >= n) break;
    }
    StoreDecoded(line, work, static_cast<uint16_t>(out));
}

bool DecodeMimeLine(LineRecord *line, ScanState *scan) {
    if ((scan->scanFlags & SCAN_TABLE_LOADED) == 0) return false;
    if (LineByte(line, 0) == 0) {
        MakeEmpty(line);
        return false;
    }
    if (scan->encoding == ENC_BASE64) {
        DecodeBase64(line, scan);
    } else if (scan->encoding == ENC_QUOTED) {
        DecodeQuoted(line);
    }
    // Any other encoding: the text is the data as it stands.
    line->lineFlags |= LINE_DECODED;
    return true;
}

}  // namespace vs_text
