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

#include <algorithm>
#include <cstdint>

#include "charinput/byte_runs.h"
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

// The character routine for the rest of a paragraph, looked up once: a host
// changes its routines between paragraphs.  Stands in for a routine the host
// did not install.
inline int32_t IgnoreUnit(uint32_t, uint32_t, uint32_t) { return 0; }
inline VwOutCharFn ParagraphCharRoutine(const TextProc *proc) {
    const VwOutCharFn routine = OutputRoutine<VwOutCharFn>(proc, VW_OUT_CHAR);
    return routine != nullptr ? routine : IgnoreUnit;
}

// The code units that go out with OutChar and nothing more, as the default
// of the paragraph's switch does.
inline bool IsPlainUnit(uint16_t u) {
    if (static_cast<uint16_t>(u - (kCarriageReturn + 1)) < kLineSeparator - (kCarriageReturn + 1))
        return true;  // between CR and the line separator: most text
    return u != kTab && u != kLineFeed && u != kCarriageReturn && u != kLineSeparator &&
           u != kParagraphSeparator && u != kByteOrderMark;
}

// One paragraph of 16-bit code units.
template <typename Source>
inline uint32_t UnicodeParagraph(CharStream *cs, TextProc *proc, uint16_t &prev) {
    const VwOutCharFn outChar = ParagraphCharRoutine(proc);
    const uint32_t user1 = proc->user1;
    const uint32_t user2 = proc->user2;
    uint32_t count = 0;
    uint32_t tabs = 0;
    for (;;) {
        // The run loop: plain units straight from the buffer, as many as may
        // go before the cut (count <= kUnicodeMaxCount here).  The switch
        // below sends each the same way.
        count += Source::SendPlainRun(cs, kUnicodeMaxCount + 1 - count, outChar, user1, user2, prev);
        if (count > kUnicodeMaxCount) return VW_BREAK_CUT;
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
                outChar(u, user1, user2);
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

// The loop of the UTF-16 run: sends the plain units from p on, two bytes
// each, until end or the first unit that is not plain; returns where it
// stopped.  Kept out of line and given only what the loop needs, so that
// its five values stay in registers across the calls (with the stream and
// prev as well, two of them went to the stack and back for every unit).
template <bool kBigEndian>
[[gnu::noinline]] const uint8_t *SendUtf16Units(const uint8_t *p, const uint8_t *const end, VwOutCharFn outChar,
                                                uint32_t user1, uint32_t user2) {
    for (; p < end; p += 2) {
        const uint16_t u =
            kBigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
        if (!IsPlainUnit(u)) break;
        outChar(u, user1, user2);
    }
    return p;
}

// The run of a UTF-16 source: the plain units whose two bytes are both in
// the buffer, at most `most` of them, each sent with one call; prev becomes
// the last one sent.  Returns how many it sent.  Assumes: the CharStream's
// invariant (count bytes from next on are in the buffer when count > 0);
// next and count move together by two per unit, so it holds after.
template <bool kBigEndian>
inline uint32_t SendUtf16Run(CharStream *cs, uint32_t most, VwOutCharFn outChar, uint32_t user1, uint32_t user2,
                             uint16_t &prev) {
    if (cs->count < 2) return 0;
    const uint8_t *const start = cs->next;
    const uint8_t *const end = start + 2 * std::min<uint32_t>(most, static_cast<uint32_t>(cs->count) / 2);
    const uint8_t *const p = SendUtf16Units<kBigEndian>(start, end, outChar, user1, user2);
    const uint32_t sent = static_cast<uint32_t>(p - start) / 2;
    if (sent == 0) return 0;
    prev = kBigEndian ? static_cast<uint16_t>(p[-2] << 8 | p[-1]) : static_cast<uint16_t>(p[-1] << 8 | p[-2]);
    cs->next += 2 * sent;
    cs->count = static_cast<int16_t>(cs->count - static_cast<int32_t>(2 * sent));
    return sent;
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
    static uint32_t SendPlainRun(CharStream *cs, uint32_t most, VwOutCharFn outChar, uint32_t user1,
                                 uint32_t user2, uint16_t &prev) {
        return SendUtf16Run<false>(cs, most, outChar, user1, user2, prev);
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
    static uint32_t SendPlainRun(CharStream *cs, uint32_t most, VwOutCharFn outChar, uint32_t user1,
                                 uint32_t user2, uint16_t &prev) {
        return SendUtf16Run<true>(cs, most, outChar, user1, user2, prev);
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
    // The run (out of line, as the UTF-16 run): whole sequences in the
    // buffer that make plain units, at most
    // `most` of them, each sent with one call: bytes 0x20 to 0x7F (found
    // sixteen at a time) and sequences of two or three bytes, decoded as
    // Next decodes them.  Anything else (a control, a longer or a cut
    // sequence, a unit the switch deals with) ends it.  Assumes the
    // CharStream's invariant, as the UTF-16 run: the n bytes of a sequence
    // are taken only when count says they are in the buffer.
    [[gnu::noinline]] static uint32_t SendPlainRun(CharStream *cs, uint32_t most, VwOutCharFn outChar,
                                                   uint32_t user1, uint32_t user2, uint16_t &prev) {
        if (cs->count <= 0) return 0;
        uint8_t *const start = cs->next;
        uint8_t *p = start;
        const uint8_t *const end = start + cs->count;
        uint32_t sent = 0;
        while (sent < most && p < end) {
            const uint32_t ascii = static_cast<uint32_t>(
                RunOfAsciiGraphics(p, std::min<size_t>(most - sent, static_cast<size_t>(end - p))));
            for (uint32_t i = 0; i < ascii; ++i) outChar(p[i], user1, user2);
            if (ascii > 0) prev = p[ascii - 1];
            p += ascii;
            sent += ascii;
            if (sent == most || p == end || p[0] < 0x80) break;
            const uint8_t n = GenInit[geninit::kUtf8Lengths + (p[0] - 0x80)];
            if (n < 2 || n > 3 || n > end - p) break;
            uint32_t v = static_cast<uint32_t>(p[0]) & GenInit[geninit::kUtf8Masks + n];
            for (uint8_t i = 1; i < n; ++i) v = (v << 6) | (static_cast<uint32_t>(p[i]) & 0x3F);
            const uint16_t u = static_cast<uint16_t>(v);
            if (!IsPlainUnit(u)) break;
            outChar(u, user1, user2);
            prev = u;
            p += n;
            ++sent;
        }
        cs->next = p;
        cs->count = static_cast<int16_t>(cs->count - static_cast<int32_t>(p - start));
        return sent;
    }
};

}  // namespace paragraph
}  // namespace vs_text

#endif
