/*
 * line_senders.cpp - turning a LineRecord into output calls.
 *
 * Put8BitLine sends 8-bit and double-byte text (the 8-bit reader, preamble
 * lines of the 7-bit reader, the tagged mail header values), Put7BitLine
 * sends only printable ASCII, tabs and form feeds (the 7-bit reader, the
 * encoded-block marker's file name), and SetDataString makes a line of a
 * string so that text of the filter's own making is shown like a line of the
 * file.  The double-byte sets are told apart by TextSave::dbcsFileId; the
 * Japanese sets are converted to Shift-JIS codes.  Nothing here keeps state.
 */
#include <algorithm>
#include <cstddef>

#include "frame/output.h"
#include "readers/readers.h"

namespace vs_text {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kFormFeed = 12;

// The longest string SetDataString takes: the scanner's longest line and the
// byte the 8-bit reader may add.  Two zero bytes follow it in text.
constexpr size_t kMaxDataString = kMaxLineBytes + 1;
static_assert(kMaxDataString + 2 <= kLineTextSize);

struct ByteRange {
    uint8_t first;
    uint8_t last;
};

// First bytes of a pair, by double-byte set.  Japanese JIS is not listed: it
// takes every byte that is not sent before the table is consulted.
struct DbcsLeadRanges {
    uint16_t fileId;
    uint8_t count;
    ByteRange ranges[3];
};

constexpr DbcsLeadRanges kDbcsLeadRanges[] = {
    {VW_TYPE_SHIFT_JIS, 2, {{0x81, 0x9F}, {0xE0, 0xFC}, {0, 0}}},
    {VW_TYPE_CHINESE_GB, 2, {{0xA1, 0xA9}, {0xB0, 0xF7}, {0, 0}}},
    {VW_TYPE_KOREAN_HANGUL, 3, {{0xA1, 0xAC}, {0xB0, 0xC8}, {0xCA, 0xFD}}},
    {VW_TYPE_CHINESE_BIG5, 2, {{0xA1, 0xC6}, {0xC9, 0xF9}, {0, 0}}},
    {VW_TYPE_JAPANESE_EUC, 1, {{0xA1, 0xFE}, {0, 0}, {0, 0}}},
};

bool IsPrintableAscii(uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// The bytes the 8-bit sender deals with before it looks at a double-byte set.
bool IsHandledBeforeDbcs(uint8_t b) {
    return IsPrintableAscii(b) || b == kTab || b == kFormFeed || b == 0 || b == kBackspace;
}

// Sends a printable character, a tab or a form feed; false for any other byte.
bool SendPlainByte(uint8_t b, TextProc *proc) {
    if (IsPrintableAscii(b)) {
        OutChar(proc, b);
    } else if (b == kTab) {
        OutSpecialChar(proc, VW_SPECIAL_TAB);
    } else if (b == kFormFeed) {
        OutSpecialChar(proc, VW_SPECIAL_PAGE_BREAK);
    } else {
        return false;
    }
    return true;
}

// JIS X 0208 row and cell (j1, j2) to the Shift-JIS code s1 * 256 + s2.
// False when j1 is no row byte (outside 0x21..0x7E): there is no s1 then.
// j2 is taken as it comes; the second byte is computed modulo 256.
bool JisToShiftJis(uint8_t j1, uint8_t j2, uint16_t *code) {
    if (j1 < 0x21 || j1 > 0x7E) return false;
    const unsigned s1 = (j1 + 1u) / 2u + (j1 <= 0x5E ? 0x70u : 0xB0u);
    unsigned s2;
    if ((j1 & 1u) == 0) {
        s2 = j2 + 0x7Eu;
    } else {
        s2 = j2 + (j2 <= 0x5F ? 0x1Fu : 0x20u);
    }
    *code = static_cast<uint16_t>(((s1 & 0xFFu) << 8) | (s2 & 0xFFu));
    return true;
}

// The code a pair of the set is sent as; false when the first byte cannot
// begin a pair after all (Japanese JIS bytes outside the row range).
bool PairCode(uint16_t dbcsFileId, uint8_t first, uint8_t second, uint16_t *code) {
    switch (dbcsFileId) {
        case VW_TYPE_JAPANESE_EUC:
            return JisToShiftJis(static_cast<uint8_t>(first - 0x80),
                                 static_cast<uint8_t>(second - 0x80), code);
        case VW_TYPE_JAPANESE_JIS:
            return JisToShiftJis(first, second, code);
        default:
            *code = static_cast<uint16_t>((first << 8) | second);
            return true;
    }
}

}  // namespace

bool IsDbcsLeadByte(uint16_t dbcsFileId, uint8_t byte) {
    if (dbcsFileId == VW_TYPE_JAPANESE_JIS) return !IsHandledBeforeDbcs(byte);
    for (const DbcsLeadRanges &set : kDbcsLeadRanges) {
        if (set.fileId != dbcsFileId) continue;
        for (uint8_t r = 0; r < set.count; ++r) {
            if (byte >= set.ranges[r].first && byte <= set.ranges[r].last) return true;
        }
        return false;
    }
    return false;
}

void Put8BitLine(const LineRecord *line, TextProc *proc) {
    const size_t len = LineTextLength(line);
    const uint16_t dbcsFileId = proc->save.dbcsFileId;
    // Printable ASCII is most of any text: its routine is looked up once per
    // line, not once per character.
    const auto outChar = OutputRoutine<VwOutCharFn>(proc, VW_OUT_CHAR);
    const uint32_t user1 = proc->user1;
    const uint32_t user2 = proc->user2;
    size_t i = 0;
    while (i < len) {
        const uint8_t b = line->text[i++];
        if (IsPrintableAscii(b)) {
            if (outChar != nullptr) outChar(b, user1, user2);
            continue;
        }
        if (SendPlainByte(b, proc) || b == 0) continue;
        if (b == kBackspace) {
            if (dbcsFileId == 0 && proc->fileId != VW_TYPE_ASCII_8BIT) OutChar(proc, b);
            continue;
        }
        if (!IsDbcsLeadByte(dbcsFileId, b)) {
            OutChar(proc, b);
            continue;
        }
        // A first byte as the line's last byte pairs with the terminating
        // zero: the pair is consumed and nothing is sent.
        const uint8_t second = i < len ? line->text[i] : 0;
        uint16_t code;
        if (!PairCode(dbcsFileId, b, second, &code)) {
            // No pair can begin here: the byte goes out alone and the next
            // byte is taken on its own.
            OutChar(proc, b);
            continue;
        }
        ++i;
        if (second != 0) OutChar(proc, code);
    }
}

void Put7BitLine(const LineRecord *line, TextProc *proc) {
    const size_t len = LineTextLength(line);
    for (size_t i = 0; i < len; ++i) SendPlainByte(line->text[i], proc);
}

void SetDataString(LineRecord *line, const char *string) {
    size_t len = 0;
    if (string != nullptr) {
        while (len < kMaxDataString && string[len] != 0) ++len;
        std::copy(string, string + len, line->text);
    }
    line->text[len] = 0;
    line->text[len + 1] = 0;
    line->pos = 0;
    line->len = static_cast<uint16_t>(len);
    line->lineFlags = 0;
}

}  // namespace vs_text
