/*
 * paragraph.h - the paragraph loop of the readers that take bytes straight
 * from the CharStream.
 *
 * ReadParagraphs is one read: paragraphs, each starting from prevChar and
 * leaving its last code in prevChar, each closed by OutBreak (type, 0),
 * until the host answers a break with 1.  UnicodeParagraph is the paragraph
 * of the UTF-16 and UTF-8 readers, written once over a source of 16-bit code
 * units (Utf16LeUnits, Utf16BeUnits, Utf8Units); the EBCDIC reader brings its
 * own paragraph to the same loop.
 *
 * A source is a type with `static int32_t Next(CharStream *)`: the next code
 * unit (0 to 0xFFFF), a character beyond 16 bits (0x10000 to 0x10FFFF, sent
 * as its surrogate pair), or kEndOfUnits at the end of input.  It takes its
 * bytes with the inline VwCharGet.
 */
#ifndef VS_TEXT_PARAGRAPH_H
#define VS_TEXT_PARAGRAPH_H

#include <cstdint>

#include "charinput/charstream.h"
#include "scan/gen_tables.h"
#include "frame/output.h"
#include "frame/textproc.h"

namespace vs_text {
namespace paragraph {

constexpr int32_t kEndOfUnits = -1;

// Limits of the UTF-16 and UTF-8 readers: a paragraph is cut (type 11) as
// soon as it has sent more characters or more tabs than this.
constexpr uint32_t kUnicodeMaxCount = 2048;
constexpr uint32_t kUnicodeMaxTabs = 10;

constexpr uint16_t kTab = 0x0009;
constexpr uint16_t kLineFeed = 0x000A;
constexpr uint16_t kCarriageReturn = 0x000D;
constexpr uint16_t kLineSeparator = 0x2028;
constexpr uint16_t kParagraphSeparator = 0x2029;
constexpr uint16_t kByteOrderMark = 0xFEFF;
constexpr uint16_t kHighSurrogate = 0xD800;
constexpr uint16_t kLowSurrogate = 0xDC00;
constexpr int32_t kLastCodePoint = 0x10FFFF;

// One read.  body (prev) reads one paragraph: it starts with prev as left by
// the last paragraph, leaves its own last code in prev, and returns the
// paragraph's break type.
template <typename Body>
inline int16_t ReadParagraphs(TextProc *proc, Body body) {
    for (;;) {
        uint16_t prev = static_cast<uint16_t>(proc->save.prevChar);
        const uint32_t type = body(prev);
        proc->save.prevChar = static_cast<int16_t>(prev);
        if (OutBreak(proc, type) == 1) return 0;
    }
}

// One paragraph of 16-bit code units.
template <typename Source>
inline uint32_t UnicodeParagraph(CharStream *cs, TextProc *proc, uint16_t &prev) {
    uint32_t count = 0;
    uint32_t tabs = 0;
    for (;;) {
        const int32_t unit = Source::Next(cs);
        if (unit == kEndOfUnits) return VW_BREAK_END_OF_INPUT;  // prev unchanged
        if (unit > 0xFFFF) {
            // A character beyond 16 bits goes out as its surrogate pair, both
            // halves before the limits are looked at, so that no break (and
            // so no read) ever falls between them.
            const uint32_t v = static_cast<uint32_t>(unit) - 0x10000;
            OutChar(proc, kHighSurrogate + (v >> 10));
            OutChar(proc, kLowSurrogate + (v & 0x3FF));
            count += 2;
            prev = static_cast<uint16_t>(kLowSurrogate + (v & 0x3FF));
            if (count > kUnicodeMaxCount) return VW_BREAK_CUT;
            continue;
        }
        const uint16_t u = static_cast<uint16_t>(unit);
        switch (u) {
            case kTab:
                OutSpecialChar(proc, VW_SPECIAL_TAB);
                ++count;
                ++tabs;
                prev = u;
                break;
            case kLineFeed:
                if (prev == kCarriageReturn) {  // the second half of CR LF
                    prev = 0;
                    break;
                }
                prev = u;
                return VW_BREAK_LINE;
            case kCarriageReturn:
                if (prev == kLineFeed) {  // the second half of LF CR
                    prev = 0;
                    break;
                }
                prev = u;
                return VW_BREAK_LINE;
            case kLineSeparator:
                OutSpecialChar(proc, VW_SPECIAL_LINE_SEPARATOR);
                ++count;
                prev = u;
                break;
            case kParagraphSeparator:
                prev = u;
                return VW_BREAK_LINE;
            case kByteOrderMark:
                prev = u;
                break;
            default:
                OutChar(proc, u);
                ++count;
                prev = u;
                break;
        }
        if (count > kUnicodeMaxCount || tabs > kUnicodeMaxTabs) return VW_BREAK_CUT;
    }
}

// A read of 16-bit code units from Source.
template <typename Source>
inline int16_t ReadUnicodeParagraphs(CharStream *cs, TextProc *proc) {
    return ReadParagraphs(proc, [cs, proc](uint16_t &prev) {
        return UnicodeParagraph<Source>(cs, proc, prev);
    });
}

// UTF-16, low byte first.  An odd final byte is dropped.
struct Utf16LeUnits {
    static int32_t Next(CharStream *cs) {
        const int b1 = VwCharGet(cs);
        if (b1 < 0) return kEndOfUnits;
        const int b2 = VwCharGet(cs);
        if (b2 < 0) return kEndOfUnits;
        return (b2 << 8) | b1;
    }
};

// UTF-16, high byte first.  An odd final byte is dropped.
struct Utf16BeUnits {
    static int32_t Next(CharStream *cs) {
        const int b1 = VwCharGet(cs);
        if (b1 < 0) return kEndOfUnits;
        const int b2 = VwCharGet(cs);
        if (b2 < 0) return kEndOfUnits;
        return (b1 << 8) | b2;
    }
};

// UTF-8: one sequence per character, its further bytes taken at once
// and not tested; a further byte at the end of input counts as 0xFF.  Lone
// continuation bytes, 0xFE and 0xFF give 0; four-byte sequences give their
// character (beyond 16 bits: one value for the pair of units), the five- and
// six-byte forms and values above 0x10FFFF give 0xFFFD; overlong forms give
// the value they encode.
struct Utf8Units {
    static int32_t Next(CharStream *cs) {
        const int b = VwCharGet(cs);
        if (b < 0) return kEndOfUnits;
        if (b < 0x80) return b;
        const uint8_t n = GenInit[geninit::kUtf8Lengths + (b - 0x80)];
        uint32_t v = static_cast<uint32_t>(b) & GenInit[geninit::kUtf8Masks + n];
        for (uint8_t i = 1; i < n; ++i) {
            int c = VwCharGet(cs);
            if (c < 0) c = 0xFF;
            v = (v << 6) | (static_cast<uint32_t>(c) & 0x3F);
        }
        if (n > 4 || v > static_cast<uint32_t>(kLastCodePoint)) return 0xFFFD;
        if (n == 4) return static_cast<int32_t>(v);
        return static_cast<int32_t>(v & 0xFFFF);
    }
};

}  // namespace paragraph
}  // namespace vs_text

#endif
