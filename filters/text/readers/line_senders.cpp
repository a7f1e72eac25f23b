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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// takes every byte that is not sent before the table is consulted.  Chinese
// GB and Korean Hangul are read as code pages 936 and 949, whose pairs begin
// with any byte 0x81 to 0xFE: GB2312 and EUC-KR (0xA1 and up in both bytes)
// are only part of them, and text in those code pages uses the rest (GBK's
// 0x9C79, code page 949's 0x8B9A) every day.
struct DbcsLeadRanges {
    uint16_t fileId;
    uint8_t count;
    ByteRange ranges[3];
};

constexpr DbcsLeadRanges kDbcsLeadRanges[] = {
    {VW_TYPE_SHIFT_JIS, 2, {{0x81, 0x9F}, {0xE0, 0xFC}, {0, 0}}},
    {VW_TYPE_CHINESE_GB, 1, {{0x81, 0xFE}, {0, 0}, {0, 0}}},
    {VW_TYPE_KOREAN_HANGUL, 1, {{0x81, 0xFE}, {0, 0}, {0, 0}}},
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

// The runs of a set: its lead ranges and table, or none for a set whose pairs
// are converted (the Japanese sets other than Shift-JIS) and for no set.
constexpr PairRunSet PairRunSetOf(const DbcsLeadRanges &set, const LeadBytes &lead) {
    const bool converted = set.fileId == VW_TYPE_JAPANESE_EUC || set.fileId == 0;
    PairRunSet run{};
    run.lead = converted ? kNoLeadBytes.lead : lead.lead;
    run.ranges = converted ? 0 : set.count;
    for (uint8_t r = 0; r < run.ranges; ++r) {
        for (int k = 0; k < 16; ++k) {
            run.bias[r][k] = static_cast<int8_t>(0x80 - set.ranges[r].first);
            run.bound[r][k] = static_cast<int8_t>(-128 + (set.ranges[r].last - set.ranges[r].first) + 1);
        }
    }
    return run;
}

constexpr PairRunSet kPairRunSets[] = {
    PairRunSetOf(kDbcsLeadRanges[0], kLeadBytes[0]), PairRunSetOf(kDbcsLeadRanges[1], kLeadBytes[1]),
    PairRunSetOf(kDbcsLeadRanges[2], kLeadBytes[2]), PairRunSetOf(kDbcsLeadRanges[3], kLeadBytes[3]),
    PairRunSetOf(kDbcsLeadRanges[4], kLeadBytes[4]),
};
static_assert(std::size(kPairRunSets) == std::size(kDbcsLeadRanges));
constexpr PairRunSet kNoPairRuns = PairRunSetOf(DbcsLeadRanges{0, 0, {}}, kNoLeadBytes);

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

const PairRunSet &PairRunsOf(uint16_t dbcsFileId) {
    for (size_t i = 0; i < std::size(kDbcsLeadRanges); ++i)
        if (kDbcsLeadRanges[i].fileId == dbcsFileId) return kPairRunSets[i];
    return kNoPairRuns;
}

size_t SendPairRunByByte(const uint8_t *text, size_t len, size_t i, const PairRunSet &set, VwOutCharFn outChar,
                         uint32_t user1, uint32_t user2) {
    while (i < len) {
        const uint8_t b = text[i];
        if (IsPrintableAscii(b)) {
            outChar(b, user1, user2);
            ++i;
        } else if (set.lead[b] && i + 1 < len && text[i + 1] != 0) {
            outChar(static_cast<uint32_t>(b << 8 | text[i + 1]), user1, user2);
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

#if defined(__SSE2__)
namespace {

// A block of up to 64 bytes of a line, as bits (bit k: the block's byte k;
// 0 past the line's end).
struct BlockBits {
    uint64_t lead = 0;       // in one of the set's lead ranges
    uint64_t printable = 0;  // printable ASCII
    uint64_t nonZero = 0;
};
// The code a character that begins at each position of a block would be
// sent as (a lead byte with the byte after it, any other byte alone):
// position k's at kCodesBefore + k.  The room before the block is for the
// piece that is loaded from below its place.
constexpr size_t kCodesBefore = 16;
using BlockCodes = uint16_t[kCodesBefore + 64];

// The bytes of sixteen that are in one of the set's first kRanges lead
// ranges, as 0xFF bytes.  A byte is in [first, last] when, biased so that
// first becomes -128, it is below -128 + (last - first) + 1, as signed bytes.
template <int kRanges>
__m128i LeadBytesIn(__m128i v, const PairRunSet &set) {
    __m128i in = _mm_setzero_si128();
    for (int r = 0; r < kRanges; ++r) {
        const __m128i bias = _mm_load_si128(reinterpret_cast<const __m128i *>(set.bias[r]));
        const __m128i bound = _mm_load_si128(reinterpret_cast<const __m128i *>(set.bound[r]));
        in = _mm_or_si128(in, _mm_cmplt_epi8(_mm_add_epi8(v, bias), bound));
    }
    return in;
}

uint64_t Bits(__m128i bytes) { return static_cast<uint64_t>(_mm_movemask_epi8(bytes)); }

// Adds a piece of sixteen bytes, v, to the block at its position place.  v
// was loaded from shift places below place (shift > 0 only for the piece
// that ends at the line's end): its bits are shifted down into place, and
// its codes stored as many places lower, over codes of the piece before
// that are the same but for that piece's last, whose next byte it lacked.
// next holds the sixteen bytes after v's first, as far as they are known.
template <int kRanges>
[[gnu::always_inline]] inline void AddPiece(__m128i v, __m128i next, size_t place, unsigned shift,
                                            const PairRunSet &set, BlockBits *bits, BlockCodes &codes) {
    const __m128i lead = LeadBytesIn<kRanges>(v, set);
    // Printable ASCII, 0x20 to 0x7E: biased by 0x60, below -128 + 0x5F.
    const __m128i printable = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x60)), _mm_set1_epi8(-128 + 0x5F));
    const __m128i zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    bits->lead |= (Bits(lead) >> shift) << place;
    bits->printable |= (Bits(printable) >> shift) << place;
    bits->nonZero |= ((Bits(zero) ^ 0xFFFFu) >> shift) << place;
    const __m128i low = _mm_or_si128(_mm_and_si128(lead, next), _mm_andnot_si128(lead, v));
    const __m128i high = _mm_and_si128(lead, v);
    uint16_t *const at = codes + kCodesBefore + place - shift;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm_unpacklo_epi8(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at + 8), _mm_unpackhi_epi8(low, high));
}

// The block of the bytes from text + from.  Assumes 16 <= len and from <
// len.  The pieces that lie below len are loaded whole; the one that
// reaches past it is loaded as the sixteen bytes that end at len, so no load
// reaches past len.  A whole piece's last code takes its next byte from the
// piece after it, which is right unless that piece is the one loaded from
// below its place, whose codes then replace it.
template <int kRanges>
[[gnu::always_inline]] inline BlockBits LoadBlock(const uint8_t *text, size_t len, size_t from,
                                                  const PairRunSet &set, BlockCodes &codes) {
    BlockBits bits;
    const uint8_t *const p = text + from;
    const size_t n = std::min<size_t>(len - from, 64);
    size_t place = 0;
    if (n >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        for (; place + 32 <= n; place += 16) {
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + place + 16));
            const __m128i next = _mm_or_si128(_mm_srli_si128(v, 1), _mm_slli_si128(after, 15));
            AddPiece<kRanges>(v, next, place, 0, set, &bits, codes);
            v = after;
        }
        // v is the last whole piece: place + 16 <= n < place + 32.
        AddPiece<kRanges>(v, _mm_srli_si128(v, 1), place, 0, set, &bits, codes);
        place += 16;
    }
    if (place < n) {
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 16));
        AddPiece<kRanges>(last, _mm_srli_si128(last, 1), place, static_cast<unsigned>(place + 16 - n), set, &bits,
                          codes);
    }
    return bits;
}

// Of the lead bytes of a block whose first byte begins a character, the
// ones that begin one too.  A byte that is no lead ends a character (a byte
// alone or a pair's second), so a run of lead bytes that follows one begins
// a character, and in the run starts and second bytes alternate: the lead
// starts are the bytes of a run at the parity of the run's first position.
// The runs that begin at an even position are found by adding their first
// bits to the lead bits: the carry clears the whole run, as it would clear
// a run of backslashes.
uint64_t LeadStarts(uint64_t lead) {
    constexpr uint64_t kEven = 0x5555555555555555u, kOdd = ~kEven;
    const uint64_t runFirsts = lead & ~(lead << 1);
    const uint64_t sum = lead + (runFirsts & kEven);
    const uint64_t evenRuns = lead & ~sum, oddRuns = lead & sum;
    return (evenRuns & kEven) | (oddRuns & kOdd);
}

// SendPairRun sixty-four bytes at a time.  Assumes: i < len <= kMaxTextBytes,
// len >= 16 (LoadBlock), text[i] begins a character.  A block's characters
// begin at its positions 0 to 62 only, so that a pair begun there has its
// second byte in the block; the next block begins where the last one's
// last character ends.  The branches whose outcome the text decides are the
// end of each block's character loop and LoadBlock's on the length left: a
// line of up to 63 bytes is one block.
template <int kRanges>
size_t SendPairRunByBlock(const uint8_t *text, size_t len, size_t i, const PairRunSet &set, VwOutCharFn outChar,
                          uint32_t user1, uint32_t user2) {
    constexpr uint64_t kStartPlaces = ~(uint64_t{1} << 63);
    while (i < len) {
        alignas(16) BlockCodes codes;
        const BlockBits bits = LoadBlock<kRanges>(text, len, i, set, codes);
        const uint64_t leadStarts = LeadStarts(bits.lead);
        const uint64_t starts = ~(leadStarts << 1) & kStartPlaces;
        // What goes out as it is: printable ASCII, or a lead byte whose
        // second byte is in the line and not zero.  Past the line's end
        // every bit is 0, so the end is a start that does not.
        const uint64_t plain = bits.printable | (leadStarts & (bits.nonZero >> 1));
        const uint64_t stop = starts & ~plain;
        uint64_t send = starts & ((stop & (0u - stop)) - 1u);
        const uint16_t *const code = codes + kCodesBefore;
        while (send != 0) {
            outChar(code[__builtin_ctzll(send)], user1, user2);
            send &= send - 1;
        }
        if (stop != 0) return i + static_cast<size_t>(__builtin_ctzll(stop));
        i += 63 + ((leadStarts >> 62) & 1u);
    }
    return i;
}

}  // namespace
#endif

size_t SendPairRun(const uint8_t *text, size_t len, size_t i, const PairRunSet &set, VwOutCharFn outChar,
                   uint32_t user1, uint32_t user2) {
#if defined(__SSE2__)
    if (len >= 16) {
        switch (set.ranges) {
            case 0: return SendPairRunByBlock<0>(text, len, i, set, outChar, user1, user2);
            case 1: return SendPairRunByBlock<1>(text, len, i, set, outChar, user1, user2);
            case 2: return SendPairRunByBlock<2>(text, len, i, set, outChar, user1, user2);
            default: return SendPairRunByBlock<3>(text, len, i, set, outChar, user1, user2);
        }
    }
#endif
    return SendPairRunByByte(text, len, i, set, outChar, user1, user2);
}

// Stands in for the character routine when the host installed none.
int32_t IgnoreChar(uint32_t, uint32_t, uint32_t) { return 0; }

void Put8BitLine(const LineRecord *line, TextProc *proc) {
    const uint8_t *const text = line->text;
    const size_t len = LineTextLength(line);
    const uint16_t dbcsFileId = proc->save.dbcsFileId;
    const bool *const leadBytes = LeadBytesOfSet(dbcsFileId);
    const PairRunSet *pairRuns = nullptr;  // looked up when a double-byte run is first sent
    // The character routine is looked up once per line, not once per
    // character: a host changes its routines between lines (at a tag).
    const VwOutCharFn routine = OutputRoutine<VwOutCharFn>(proc, VW_OUT_CHAR);
    const VwOutCharFn outChar = routine != nullptr ? routine : IgnoreChar;
    const uint32_t user1 = proc->user1;
    const uint32_t user2 = proc->user2;
    size_t i = 0;
    for (;;) {
        // The run loops: one call per character and nothing else.  A run is
        // the bytes that go out as themselves with no further test.  In a
        // single-byte set: every byte above the form feed (zero, backspace,
        // tab and form feed are the ones below it that need a decision),
        // each tested as it is sent, so that a run has one loop exit that
        // depends on the text, not two as a measure and then a send had.  In
        // a double-byte set: printable ASCII, since a lead byte may lie above
        // it, and the pairs whose code is their two bytes (SendPairRun).
        // Assumes: len <= kMaxTextBytes and every byte read is below len, so
        // it lies in text; i passes len only when a lead byte ends the line,
        // and then ends the loop.
        if (i >= len) return;  // past it when a lead byte ended the line
        if (dbcsFileId == 0) {
            while (i < len && text[i] > kFormFeed) outChar(text[i++], user1, user2);
        } else {
            if (pairRuns == nullptr) pairRuns = &PairRunsOf(dbcsFileId);
            i = SendPairRun(text, len, i, *pairRuns, outChar, user1, user2);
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
