/*
 * line_reading.cpp - the read loop shared by the 8-bit and 7-bit readers.
 *
 * One read takes lines from the line scanner and, for each, lets the mail
 * header display look at it, shows it (or, inside encoded data, hides it),
 * and follows it with its break, until the host answers a break with 1.  An
 * encoded block's opening line becomes the block's marker; its data lines
 * and its end line vanish together with their breaks; a table header with
 * its two lines leaves a single break.  The reader keeps nothing of its own
 * between reads: the scan state, the block fields and the mail header bits
 * are in TextSave.
 */
#include "readers/line_reading.h"


#include "frame/output.h"
#include "readers/mail_lines.h"
#include "readers/readers.h"
#include "scan/decode_table.h"

namespace vs_text {

namespace {

constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;

// A cut line, the byte added to complete a pair and two zero bytes fit text.
static_assert(kMaxLineBytes + 1 + 2 <= kLineTextSize);

// The data of the tagged run around a preamble line.
constexpr uint32_t kPreambleData = VW_MAIL_DATA_PREAMBLE;

// The first byte of a pair ends a line cut at the limit: the next input byte
// is its second.  Zero bytes are passed over, as inside a line; a line end or
// the end of input is no second byte and is given back, so the line keeps
// its end and the lone first byte is dropped by the sender as at any line's
// end.
void CompleteSplitPair(LineRecord *line, const TextProc *proc) {
    if (line->len < kMaxLineBytes || !EndsInFirstOfPair(line, proc->save.dbcsFileId)) return;
    CharStream *const in = proc->save.scan.input;
    int c;
    do {
        c = VwCharGet(in);
    } while (c == 0);
    if (c < 0 || c == kLineFeed || c == kCarriageReturn) {
        VwCharSeek(in, 0u - 1u, 1);
        return;
    }
    line->text[line->len++] = static_cast<uint8_t>(c);
    line->text[line->len] = 0;
    line->text[line->len + 1] = 0;
}

bool Has(const LineRecord *line, uint16_t flags) { return (line->lineFlags & flags) != 0; }

void BeginBlock(const LineRecord *line, TextProc *proc) {
    ReadyDecodeTable(&proc->save.scan);
    proc->save.blockLinePos = line->pos;
    StartUueBlock(line, proc);
}

void ShowPreambleLine(const LineRecord *line, TextProc *proc) {
    OutTagBegin(proc, VW_TAG_MAIL_FIELD, 0, &kPreambleData);
    Put8BitLine(line, proc);
    OutTagEnd(proc, VW_TAG_MAIL_FIELD, 0);
}

// Shows the line, or acts on it; true when its break is to be suppressed.
bool ShowLine(const LineRecord *line, TextProc *proc, const LineReading &reading) {
    ScanState &scan = proc->save.scan;
    if (line->len == 0 && !((scan.mimeState & MIME_PART) && Has(line, LINE_DATA_BEGIN)))
        return false;
    if (scan.scanFlags & SCAN_IN_DATA) {
        if (Has(line, LINE_DATA)) return true;
        if (Has(line, LINE_DATA_END | LINE_TABLE | LINE_DATA_BEGIN)) {
            EndUueBlock(proc);
            return true;
        }
        reading.putLine(line, proc);
    } else if (Has(line, LINE_TABLE)) {
        SettleTableHeader(line, &scan);
    } else if (Has(line, LINE_DATA_BEGIN)) {
        BeginBlock(line, proc);
    } else if (scan.mimeState & MIME_PREAMBLE) {
        ShowPreambleLine(line, proc);
    } else {
        reading.putLine(line, proc);
    }
    return false;
}

}  // namespace

bool EndsInFirstOfPair(const LineRecord *line, uint16_t dbcsFileId) {
    const uint16_t len = line->len;
    if (len == 0 || !IsDbcsLeadByte(dbcsFileId, line->text[len - 1])) return false;
    uint16_t i = 0;
    while (i < len) {
        if (!IsDbcsLeadByte(dbcsFileId, line->text[i])) {
            ++i;
        } else if (i + 1 == len) {
            return true;
        } else {
            i += 2;
        }
    }
    return false;
}

int16_t ReadLines(TextProc *proc, const LineReading &reading) {
    ScanState &scan = proc->save.scan;
    if (scan.scanFlags & SCAN_INPUT_END) {
        OutBreak(proc, VW_BREAK_END_OF_INPUT);
        return 0;
    }
    LineRecord line;
    for (;;) {
        const ScanResult result = ReadTextLine(&line, &scan);
        if (reading.completesSplitPairs) CompleteSplitPair(&line, proc);
        if ((proc->save.flags & FLAG_HEADER_END) == 0) CheckUsenetHeader(&line, proc);
        const bool suppressBreak = ShowLine(&line, proc, reading);
        if (result == ScanResult::kInputEnded) break;
        if (suppressBreak) continue;
        if (OutBreak(proc, static_cast<uint32_t>(result)) == 1) return 0;
    }
    scan.scanFlags |= SCAN_INPUT_END;
    if (scan.scanFlags & SCAN_IN_DATA) EndUueBlock(proc);
    OutBreak(proc, VW_BREAK_END_OF_INPUT);
    return 0;
}

}  // namespace vs_text
