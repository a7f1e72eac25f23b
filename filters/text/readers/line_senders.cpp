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
#include <iterator>

#include "frame/output.h"
#include "readers/readers.h"

namespace vs_text {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kTilde = 0x7E;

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

constexpr bool IsPrintableAscii(uint8_t b) { return b >= kSpace && b <= kTilde; }

// The bytes the 8-bit sender deals with before it looks at a double-byte set.
constexpr bool IsHandledBeforeDbcs(uint8_t b) {
    return IsPrintableAscii(b) || b == kTab || b == kFormFeed || b == 0 || b == kBackspace;
}

// The lead bytes of a set as a table of 256 answers, made from its ranges
// when the filter is compiled, so that a test is one load.
struct LeadBytes {
    bool lead[256] = {};
};

constexpr LeadBytes LeadBytesOf(const DbcsLeadRanges &set) {
    LeadBytes table;
    for (uint8_t r = 0; r < set.count; ++r)
        for (unsigned b = set.ranges[r].first; b <= set.ranges[r].last; ++b) table.lead[b] = true;
    return table;
}

constexpr LeadBytes JisLeadBytes() {
    LeadBytes table;
    for (unsigned b = 0; b < 256; ++b) table.lead[b] = !IsHandledBeforeDbcs(static_cast<uint8_t>(b));
    return table;
}

constexpr LeadBytes kLeadBytes[] = {
    LeadBytesOf(kDbcsLeadRanges[0]), LeadBytesOf(kDbcsLeadRanges[1]), LeadBytesOf(kDbcsLeadRanges[2]),
    LeadBytesOf(kDbcsLeadRanges[3]), LeadBytesOf(kDbcsLeadRanges[4]),
};
static_assert(std::size(kLeadBytes) == std::size(kDbcsLeadRanges));
constexpr LeadBytes kJisLeadBytes = JisLeadBytes();
constexpr LeadBytes kNoLeadBytes{};

// The lead-byte table of a double-byte set; no byte leads in any other set.
const bool *LeadBytesOfSet(uint16_t dbcsFileId) {
    if (dbcsFileId == 0) return kNoLeadBytes.lead;  // every line of single-byte text asks
    if (dbcsFileId == VW_TYPE_JAPANESE_JIS) return kJisLeadBytes.lead;
    for (size_t i = 0; i < std::size(kDbcsLeadRanges); ++i)
        if (kDbcsLeadRanges[i].fileId == dbcsFileId) return kLeadBytes[i].lead;
    return kNoLeadBytes.lead;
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

bool IsDbcsLeadByte(uint16_t dbcsFileId, uint8_t byte) { return LeadBytesOfSet(dbcsFileId)[byte]; }

// Stands in for the character routine when the host installed none.
int32_t IgnoreChar(uint32_t, uint32_t, uint32_t) { return 0; }

void Put8BitLine(const LineRecord *line, TextProc *proc) {
    const uint8_t *const text = line->text;
    const size_t len = LineTextLength(line);
    const uint16_t dbcsFileId = proc->save.dbcsFileId;
    const bool *const leadBytes = LeadBytesOfSet(dbcsFileId);
    // The Japanese sets other than Shift-JIS are converted pair by pair.
    const bool pairsAsTheyAre = dbcsFileId != VW_TYPE_JAPANESE_EUC && dbcsFileId != VW_TYPE_JAPANESE_JIS;
    // The character routine is looked up once per line, not once per
    // character: a host changes its routines between lines (at a tag).
    const VwOutCharFn routine = OutputRoutine<VwOutCharFn>(proc, VW_OUT_CHAR);
    const VwOutCharFn outChar = routine != nullptr ? routine : IgnoreChar;
    const uint32_t user1 = proc->user1;
    const uint32_t user2 = proc->user2;
    size_t i = 0;
    for (;;) {
        // The run loops: one call per character and nothing else.  A run is
        // the bytes that go out as themselves with no further test: in a
        // single-byte set every byte above the form feed, each tested as it
        // is sent, so that a run has one loop exit that depends on the text
        // and not two, as measuring it first and then sending it had (zero,
        // backspace, tab and form feed are the ones below it that need a
        // decision); in
        // a double-byte set printable ASCII, since a lead byte may lie above
        // it, and the pairs whose code is their two bytes, a lead byte and a
        // second byte that is not the line's end or a zero.  Assumes: len <=
        // kMaxTextBytes and every byte read is below len, so it lies in text;
        // i passes len only when a lead byte ends the line, and then ends
        // the loop.
        if (i >= len) return;  // past it when a lead byte ended the line
        if (dbcsFileId == 0) {
            while (i < len && text[i] > kFormFeed) outChar(text[i++], user1, user2);
        } else {
            while (i < len) {
                const uint8_t b = text[i];
                if (IsPrintableAscii(b)) {
                    outChar(b, user1, user2);
                    ++i;
                } else if (pairsAsTheyAre && leadBytes[b] && i + 1 < len && text[i + 1] != 0) {
                    outChar(static_cast<uint32_t>(b << 8 | text[i + 1]), user1, user2);
                    i += 2;
                } else {
                    break;
                }
            }
        }
        if (i == len) return;
        const uint8_t b = text[i++];
        if (SendPlainByte(b, proc) || b == 0) continue;
        if (b == kBackspace) {
            if (dbcsFileId == 0 && proc->fileId != VW_TYPE_ASCII_8BIT) outChar(b, user1, user2);
            continue;
        }
        if (!leadBytes[b]) {
            outChar(b, user1, user2);
            continue;
        }
        // A first byte as the line's last byte pairs with the terminating
        // zero: the pair is consumed and nothing is sent.
        const uint8_t second = i < len ? text[i] : 0;
        uint16_t code;
        if (!PairCode(dbcsFileId, b, second, &code)) {
            // No pair can begin here: the byte goes out alone and the next
            // byte is taken on its own.
            outChar(b, user1, user2);
            continue;
        }
        ++i;
        if (second != 0) outChar(code, user1, user2);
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
