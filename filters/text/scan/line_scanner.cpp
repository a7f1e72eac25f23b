/*
 * line_scanner.cpp - ReadTextLine: cuts the next line from a CharStream and
 * classifies it within the running ScanState.
 *
 * The 8-bit and 7-bit readers, the sub-stream open and the sub-stream's block
 * decoder all see their input through this one routine.  A call cuts one
 * line (at most kMaxLineBytes bytes; LF, CR and their pairs end it; zero
 * bytes are dropped) and then, by the mode the state is in, hands it to the
 * MIME recogniser, tests it as a line of encoded data, or looks in plain text
 * for the lines that open MIME header mode or encoded data.  A begin line and
 * a table header are confirmed by reading the two lines after them.
 *
 * The scanner keeps nothing between calls: all state is in the ScanState,
 * which lies in the save area, so a restored copy resumes the same mode.  The
 * lookaheads leave the input and the state as they found them, except that a
 * confirmed table header consumes its two lines and a confirmed begin line
 * sets the encoding.
 */
#include <algorithm>
#include <cstring>

#include "charinput/byte_runs.h"
#include "scan/data_lines.h"
#include "scan/decoders.h"
#include "scan/gen_tables.h"
#include "scan/lines.h"
#include "scan/mime_headers.h"
#include "scan/mime_levels.h"

namespace vs_text {

namespace {

constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;

bool IsLineEnd(int c) { return c == kLineFeed || c == kCarriageReturn; }

// The keyword test of a plain line needs a lower-case copy of only as many
// bytes as the longest keyword it looks for has ("content-transfer-encoding:").
constexpr uint16_t kKeywordPrefix = 26;

// A table header: the line "table", then two lines of this many characters
// that list the 64 characters of the alphabet in the order of their values.
constexpr uint16_t kTableLineChars = 32;
constexpr uint8_t kNoValue = 255;

// A cut line or a table is followed by two zero bytes within text.
static_assert(kMaxLineBytes + 2 <= kLineTextSize);
static_assert(kDecodeTableSize + 2 <= kLineTextSize);

// Lines read by a table header's lookahead are classified like any line but
// open no table lookahead of their own, which bounds the nesting.
enum class TableLookahead : bool { kNone, kAllowed };

ScanResult ScanLine(LineRecord *line, ScanState *scan, TableLookahead tables);

const char *AsChars(const uint8_t *text) { return reinterpret_cast<const char *>(text); }

// Gives back the last count bytes taken.  When they are still in the buffer
// (the usual case: a line end's lookahead byte) only next and count move,
// as the seek would move them; otherwise the seek finds them.
void GiveBack(CharStream *in, uint32_t count) {
    if (in->count >= 0 && static_cast<uint32_t>(in->next - in->buffer) >= count) {
        in->next -= count;
        in->count = static_cast<int16_t>(in->count + static_cast<int32_t>(count));
        return;
    }
    VwCharSeek(in, 0u - count, 1);
}

// c (LF or CR) has ended a line: takes the rest of the line end.  The pairs
// c other, c c other are line ends; c c followed by anything else leaves the
// second c to end the next, empty line.
void TakeLineEnd(CharStream *in, int c) {
    const int other = c == kLineFeed ? kCarriageReturn : kLineFeed;
    const int c2 = VwCharGet(in);
    if (c2 == other) return;
    if (c2 != c) {
        GiveBack(in, 1);
        return;
    }
    if (VwCharGet(in) == other) return;
    GiveBack(in, 2);
}

// The get-character applied to a run of text bytes: appends to text, while
// the buffer holds bytes, every byte above CR (none of them ends a line or is
// dropped) until the line is full.
//
// The hot loop of every line-oriented read.  Assumes: the CharStream's
// invariant (count bytes from next on are in its buffer when count > 0);
// len <= kMaxLineBytes.  The run is measured sixteen bytes at a time within
// those count bytes and copied as it is measured (which may write past the
// run, never past text + kMaxLineBytes), and count and next move together,
// so the invariant holds after it.
uint16_t TakeTextRun(CharStream *in, uint8_t *text, uint16_t len) {
    if (in->count <= 0) return len;
    const size_t most = std::min<size_t>(static_cast<size_t>(in->count), kMaxLineBytes - len);
    const size_t run = CopyRunAbove(in->next, most, kCarriageReturn, text + len);
    in->next += run;
    in->count = static_cast<int16_t>(in->count - static_cast<int32_t>(run));
    return static_cast<uint16_t>(len + run);
}

// A zero byte has just been taken: passes over the zeros after it that the
// buffer holds, which are dropped as it was.  Assumes the CharStream's
// invariant, which holds after it as after TakeTextRun.
void SkipZeros(CharStream *in) {
    if (in->count <= 0) return;
    const size_t run = RunOfZeros(in->next, static_cast<size_t>(in->count));
    in->next += run;
    in->count = static_cast<int16_t>(in->count - static_cast<int32_t>(run));
}

// Cuts one line into line->text, followed by two zero bytes.
ScanResult CutLine(LineRecord *line, CharStream *in) {
    line->lineFlags = 0;
    line->pos = VwCharTell(in);
    uint8_t *const text = line->text;
    uint16_t len = 0;
    ScanResult result = ScanResult::kLineEnded;
    for (;;) {
        len = TakeTextRun(in, text, len);
        if (len == kMaxLineBytes) {
            result = ScanResult::kLineCut;
            break;
        }
        // The byte that ended the run: a line end, the end of input, a zero
        // byte, a control byte, or the first byte of the next refill.
        const int c = VwCharGet(in);
        if (IsLineEnd(c)) {
            TakeLineEnd(in, c);
            break;
        }
        if (c < 0) {
            result = ScanResult::kInputEnded;
            line->lineFlags = len > 0 ? LINE_LAST : LINE_EOF;
            break;
        }
        if (c == 0) {
            SkipZeros(in);
            continue;
        }
        text[len++] = static_cast<uint8_t>(c);
        if (len == kMaxLineBytes) {
            result = ScanResult::kLineCut;
            break;
        }
    }
    text[len] = 0;
    text[len + 1] = 0;
    line->len = len;
    return result;
}

bool TextIs(const LineRecord *line, const char *word, uint16_t wordLen) {
    return line->len == wordLen && std::memcmp(line->text, word, wordLen) == 0;
}

bool TextBeginsWith(const LineRecord *line, const char *word, uint16_t wordLen) {
    return line->len >= wordLen && std::memcmp(line->text, word, wordLen) == 0;
}

/* ------------------------------------------------------------ encoded data */

// A line of a MIME part's data: a delimiter ends the data.
// Line ends looked past when looking for the line after this one.
constexpr uint32_t kBlankBytesLookedPast = 8;

// The text or data of a MIME part ends before the next line with text: the
// input ends, or that line begins with two hyphens, as every delimiter does.
// Everything looked at is given back.
bool PartEndsAhead(CharStream *in) {
    uint32_t taken = 0;
    int c;
    do {
        c = VwCharGet(in);
        ++taken;
    } while (IsLineEnd(c) && taken < kBlankBytesLookedPast);
    int next = -1;
    if (c >= 0) {
        next = VwCharGet(in);
        ++taken;
    }
    GiveBack(in, taken);
    return c < 0 || (c == '-' && next == '-');
}

// A base64 line that leaves a group unfinished, decoded by the sub-stream:
// when the data ends after it, the group's bytes are the data's last.  An
// empty line then becomes a data line of its own to carry them.
void EndBase64Group(LineRecord *line, ScanState *scan, ScanResult result) {
    if (!(scan->scanFlags & SCAN_DECODE) || scan->base64Carry.pending < 2) return;
    if (result == ScanResult::kLineCut) return;  // the line goes on
    if (result != ScanResult::kInputEnded && !PartEndsAhead(scan->input)) return;
    FlushBase64(line, scan);
    if (line->len != 0) line->lineFlags |= LINE_DATA;
}

// Inside a multipart, a line that begins with two hyphens is never base64
// data: the data also ends at a delimiter this state does not know (the
// sub-stream, opened long after the levels have changed, knows none).
void ClassifyMimeDataLine(LineRecord *line, ScanState *scan, ScanResult result) {
    if (scan->mimeState & MIME_BOUNDARY) {
        const DelimiterMatch match = MatchDelimiter(line, scan);
        if (match.level != kNoLevel) {
            if (match.closing && match.level == 0) scan->mimeState |= MIME_CLOSED;
            line->lineFlags |= LINE_DATA_END;
            LeaveForDelimiter(scan, match);
        } else if (BeginsWithHyphens(line)) {
            line->lineFlags |= LINE_DATA_END;
        }
    }
    if (line->lineFlags & LINE_DATA_END) {
        scan->base64Carry.pending = 0;
        return;
    }
    if (line->len != 0) {
        line->lineFlags |= LINE_DATA;
        if (scan->scanFlags & SCAN_DECODE) DecodeMimeLine(line, scan);
    }
    EndBase64Group(line, scan, result);
}

// A line of uuencoded, xxencoded or table-encoded data: "end" ends it.  In
// a quoted-printable body the line is that encoding's first.
void ClassifyUuDataLine(LineRecord *line, ScanState *scan) {
    if (scan->scanFlags & SCAN_QUOTED) DecodeQuoted(line);
    if (TextIs(line, "end", 3)) {
        line->lineFlags |= LINE_DATA_END;
        return;
    }
    if (ValidUueData(line, scan) == 0) return;
    line->lineFlags |= LINE_DATA;
    if (scan->scanFlags & SCAN_DECODE) DecodeLine(line, scan);
}

/* -------------------------------------------------------------- lookaheads */

// Builds the table a header's two lines define; false when a character is 0,
// has no entry (128 or more) or comes twice.
bool BuildTable(const LineRecord &first, const LineRecord &second, uint8_t *table) {
    std::memset(table, kNoValue, kDecodeTableSize);
    for (uint16_t i = 0; i < 2 * kTableLineChars; ++i) {
        const uint8_t c = i < kTableLineChars ? first.text[i] : second.text[i - kTableLineChars];
        if (c == 0 || c >= kDecodeTableSize || table[c] != kNoValue) return false;
        table[c] = static_cast<uint8_t>(i);
    }
    return true;
}

bool IsTableLine(const LineRecord &line) {
    return line.lineFlags == 0 && line.len == kTableLineChars;
}

// The header line "table" stands when the two lines after it define a table;
// it then carries the table and the two lines are consumed.  Otherwise the
// input and the state go back to where they were after the header line, so
// that the two lines are read again exactly as if never looked at.
void LookAheadForTable(LineRecord *line, ScanState *scan) {
    CharStream *const in = scan->input;
    const uint32_t after = VwCharTell(in);
    const ScanState before = *scan;
    LineRecord first;
    LineRecord second;
    ScanLine(&first, scan, TableLookahead::kNone);
    ScanLine(&second, scan, TableLookahead::kNone);
    uint8_t table[kDecodeTableSize];
    if (IsTableLine(first) && IsTableLine(second) && BuildTable(first, second, table)) {
        std::memcpy(line->text, table, kDecodeTableSize);
        line->text[kDecodeTableSize] = 0;
        line->text[kDecodeTableSize + 1] = 0;
        line->len = kDecodeTableSize;
        line->lineFlags = LINE_TABLE;
        return;
    }
    *scan = before;
    VwCharSeek(in, after, 0);
}

// A begin line opens encoded data when the two lines after it are data
// lines; the encoding is that of the second.  The input always goes back.
// In a MIME part the lines looked at are judged as length-coded data for
// the time of the lookahead; the part keeps its encoding when the line
// opens nothing.
void LookAheadForBegin(LineRecord *line, ScanState *scan) {
    CharStream *const in = scan->input;
    const uint32_t after = VwCharTell(in);
    const uint16_t encoding = scan->encoding;
    if (scan->mimeState & MIME_PART) scan->encoding = ENC_UUENCODE;
    scan->scanFlags |= SCAN_IN_DATA;
    LineRecord ahead;
    ScanLine(&ahead, scan, TableLookahead::kNone);
    if (ahead.lineFlags & LINE_DATA) {
        ScanLine(&ahead, scan, TableLookahead::kNone);
        if (ahead.lineFlags & LINE_DATA) {
            scan->encoding = ValidUueData(&ahead, scan);
            line->lineFlags |= LINE_DATA_BEGIN;
        }
    }
    if ((line->lineFlags & LINE_DATA_BEGIN) == 0) scan->encoding = encoding;
    VwCharSeek(in, after, 0);
    scan->scanFlags &= static_cast<uint16_t>(~SCAN_IN_DATA);
}

bool IsBeginLine(const LineRecord *line) { return TextBeginsWith(line, "begin ", 6); }

// A part's text (not a preamble, whose lines belong to no part) may hold a
// uuencoded or xxencoded block, as it may outside MIME.
void LookForBeginInPart(LineRecord *line, ScanState *scan) {
    if (IsBeginLine(line) && (scan->mimeState & MIME_PREAMBLE) == 0) LookAheadForBegin(line, scan);
}

/* -------------------------------------------------------------- plain text */

// A keyword line switches to MIME header mode.
void OpenMimeHeaderMode(ScanState *scan) {
    scan->mimeState = MIME_PART;
    scan->mimeName.text[0] = 0;
    scan->encoding = ENC_MIME_UNKNOWN;
    scan->contentTypeCont = 0;
    scan->scanFlags = static_cast<uint16_t>(scan->scanFlags & ~SCAN_INNER_MESSAGE);
    ClearLevels(scan);
}

// A line of a mail file's header block in plain text: the message's
// headers until a blank line, which begins a body without parts.  A
// "From " line there says the file is a mailbox.
bool EndsMailHeaderBlock(const LineRecord *line, ScanState *scan) {
    if (TextBeginsWith(line, "From ", 5)) {
        scan->scanFlags |= SCAN_MAILBOX;
        return false;
    }
    if (!IsBlankText(line)) return false;
    scan->scanFlags |= SCAN_MAIL_BODY;
    return true;
}

// In a mailbox, a "From " line after an empty line of a message's body
// begins the next message.
bool BeginsNextMessage(const LineRecord *line, const ScanState *scan) {
    constexpr uint16_t kAll = SCAN_MAIL_BODY | SCAN_MAILBOX | SCAN_AFTER_BLANK;
    return (scan->scanFlags & kAll) == kAll && TextBeginsWith(line, "From ", 5);
}

void BeginNextMessage(ScanState *scan) {
    scan->scanFlags = static_cast<uint16_t>(scan->scanFlags &
                                            ~(SCAN_MAIL_BODY | SCAN_QUOTED | SCAN_INNER_MESSAGE));
    scan->mimeState = 0;
    scan->encoding = ENC_NONE;
    scan->contentTypeCont = 0;
    ClearLevels(scan);
}

// The keywords ("mime-version:", "content-type:",
// "content-transfer-encoding:") begin with "mi" or "co" in any case: a line
// that begins otherwise (most lines of any text) needs no lower-case copy and
// no keyword test.  x | 0x20 is 'm' only for M and m, and so on.  text[1] is
// always there: the zeros after the text follow even an empty line.
bool MayBeginKeyword(const uint8_t *text) {
    const uint8_t first = static_cast<uint8_t>(text[0] | 0x20);
    const uint8_t second = static_cast<uint8_t>(text[1] | 0x20);
    return (first == 'm' && second == 'i') || (first == 'c' && second == 'o');
}

void ClassifyPlainLine(LineRecord *line, ScanState *scan, TableLookahead tables) {
    const uint16_t flags = scan->scanFlags;
    const bool mailBody = (flags & SCAN_MAIL_BODY) != 0;
    if ((flags & SCAN_MAIL_FILE) && !mailBody && EndsMailHeaderBlock(line, scan)) return;
    // In the body of a mail that has no parts, lines that look like MIME
    // headers (a quoted or pasted message) are text.
    if (!mailBody && MayBeginKeyword(line->text)) {
        char lower[kKeywordPrefix + 1] = {};
        mtolowern(AsChars(line->text), lower, kKeywordPrefix);
        if (BeginsWithKeyword(lower, geninit::kMimeVersion)) {
            OpenMimeHeaderMode(scan);
            return;
        }
        if ((scan->scanFlags & SCAN_MAIL_FILE) &&
            (BeginsWithKeyword(lower, geninit::kContentType) ||
             BeginsWithKeyword(lower, geninit::kContentTransferEncoding))) {
            // Mail often gives Content-Type before MIME-Version: the line that
            // opens the mode carries parameters of its own.
            OpenMimeHeaderMode(scan);
            vs_text::LookForMimeHeaders(line, scan);
            return;
        }
    }
    if (tables == TableLookahead::kAllowed && TextBeginsWith(line, "table", 5) &&
        (line->len == 5 || line->text[5] == ' ')) {
        LookAheadForTable(line, scan);
        return;
    }
    if (IsBeginLine(line)) LookAheadForBegin(line, scan);
}

// The longest text a delimiter line must begin with: a closing delimiter.
constexpr uint32_t kLongestDelimiter = kMimeTextMax;

// The next byte taken, zero bytes passed over as a line passes them over (at
// most a line's worth); *taken counts every byte taken.
int TakeNonZero(CharStream *in, uint32_t *taken) {
    int c;
    uint32_t zeros = 0;
    do {
        c = VwCharGet(in);
        ++*taken;
    } while (c == 0 && ++zeros < kMaxLineBytes);
    return c;
}

// The next line with text (within the line ends PartEndsAhead looks past)
// begins with a delimiter of an open level, or the input ends first.
// Everything looked at is given back.
bool DelimiterAhead(const ScanState *scan) {
    CharStream *const in = scan->input;
    uint32_t taken = 0;
    int c = TakeNonZero(in, &taken);
    for (uint32_t ends = 1; IsLineEnd(c) && ends < kBlankBytesLookedPast; ++ends)
        c = TakeNonZero(in, &taken);
    if (c != '-') {
        // No delimiter begins so (MatchDelimiter): the line is not copied.
        GiveBack(in, taken);
        return c < 0;
    }
    LineRecord ahead;
    uint16_t len = 0;
    while (c > 0 && !IsLineEnd(c) && len < kLongestDelimiter) {
        ahead.text[len++] = static_cast<uint8_t>(c);
        if (len < kLongestDelimiter) c = TakeNonZero(in, &taken);
    }
    const bool ended = len == 0 && c < 0;
    GiveBack(in, taken);
    ahead.text[len] = 0;
    ahead.text[len + 1] = 0;
    ahead.len = len;
    return ended || MatchDelimiter(&ahead, scan).level != kNoLevel;
}

// A quoted-printable line that ends in a lone '=' (a soft line break) goes
// on in the next line, whatever that holds: true when the line was such a
// line and was decoded.  Only before a delimiter of the enclosing levels
// does the text end instead: the delimiter is no text.
bool ShowQuotedLine(LineRecord *line, ScanState *scan) {
    const bool soft = line->len > 0 && line->text[line->len - 1] == '=';
    vs_text::CheckQuotedData(line, scan);
    if ((line->lineFlags & LINE_DECODED) == 0) return false;  // a delimiter
    LookForBeginInPart(line, scan);
    return soft && (line->lineFlags & LINE_DATA_BEGIN) == 0 && !DelimiterAhead(scan);
}

// Classifies the line; true when the text goes on in the next line although
// the line had a line end.
bool ClassifyLine(LineRecord *line, ScanState *scan, TableLookahead tables, ScanResult result) {
    if (scan->scanFlags & SCAN_IN_DATA) {
        if (InMimeData(scan)) {
            ClassifyMimeDataLine(line, scan, result);
        } else {
            ClassifyUuDataLine(line, scan);
        }
        return false;
    }
    if (BeginsNextMessage(line, scan)) BeginNextMessage(scan);
    bool goesOn = false;
    if (scan->mimeState & MIME_PART) {
        if (scan->scanFlags & SCAN_QUOTED) {
            goesOn = ShowQuotedLine(line, scan);
        } else {
            vs_text::LookForMimeHeaders(line, scan);
            if (scan->mimeState & MIME_PART) LookForBeginInPart(line, scan);
        }
    } else {
        ClassifyPlainLine(line, scan, tables);
    }
    if (scan->scanFlags & SCAN_MAIL_FILE) {
        scan->scanFlags = static_cast<uint16_t>(line->len == 0 ? scan->scanFlags | SCAN_AFTER_BLANK
                                                               : scan->scanFlags & ~SCAN_AFTER_BLANK);
    }
    return goesOn;
}

ScanResult ScanLine(LineRecord *line, ScanState *scan, TableLookahead tables) {
    const ScanResult result = CutLine(line, scan->input);
    const bool goesOn = ClassifyLine(line, scan, tables, result);
    // After a soft line break the break is a cut: the line goes on.
    return goesOn && result == ScanResult::kLineEnded ? ScanResult::kLineCut : result;
}

}  // namespace

ScanResult ReadTextLine(LineRecord *line, ScanState *scan) {
    return ScanLine(line, scan, TableLookahead::kAllowed);
}

}  // namespace vs_text
