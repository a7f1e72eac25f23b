/*
 * mime_levels.cpp - the open levels of nested multipart messages.
 *
 * State owned: ScanState boundaryDepth, nestFlags and enclosing[], and the
 * innermost level's boundary and closeBoundary.  Level 0 is the outermost;
 * level OpenLevels() - 1 is the innermost, whose delimiters are in boundary
 * and closeBoundary as they were when only one level was kept, so that mail
 * with one level goes through exactly the states it always did.  The other
 * levels keep only their boundary; their closing delimiter is that boundary
 * followed by two hyphens.
 */
#include "scan/mime_levels.h"

#include <cstring>

#include "scan/mime_headers.h"

namespace vs_text {

namespace {

const MimeText &LevelBoundary(const ScanState *scan, uint16_t level, uint16_t levels) {
    return level + 1 == levels ? scan->boundary : scan->enclosing[level];
}

uint16_t FieldLength(const MimeText &text) {
    return text.length < kMimeTextMax ? text.length : static_cast<uint16_t>(kMimeTextMax);
}

// The line begins with the boundary followed by two hyphens.
bool BeginsWithClosing(const LineRecord *line, const MimeText &boundary) {
    const uint16_t n = FieldLength(boundary);
    return BeginsWithDelimiter(line, boundary) && LineTextLength(line) >= n + 2 &&
           line->text[n] == '-' && line->text[n + 1] == '-';
}

// Makes level the innermost: the levels inside it are forgotten.
void ReturnToLevel(ScanState *scan, uint16_t level) {
    const uint16_t levels = OpenLevels(scan);
    if (level + 1 >= levels) return;
    const MimeText boundary = scan->enclosing[level];
    SetInnermostDelimiters(scan, boundary);
    scan->boundaryDepth = static_cast<uint16_t>(level + 1);
}

// Back in the parts of an outer level: what follows is the body of the part
// that held the inner levels, up to that level's next delimiter.
void ResumeParts(ScanState *scan) {
    scan->mimeState = static_cast<uint16_t>((scan->mimeState | MIME_IN_PARTS) & ~MIME_PREAMBLE);
}

}  // namespace

uint16_t OpenLevels(const ScanState *scan) {
    if ((scan->mimeState & MIME_BOUNDARY) == 0) return 0;
    if (scan->boundaryDepth == 0) return 1;
    return scan->boundaryDepth < kMaxMimeDepth ? scan->boundaryDepth : kMaxMimeDepth;
}

DelimiterMatch MatchDelimiter(const LineRecord *line, const ScanState *scan) {
    // Every delimiter begins with the two hyphens TakeBoundary (or the
    // sub-stream's EndDataAtAnyDelimiter) puts before its boundary: a line
    // of a part's text that begins with anything else is none, without a
    // look at each level.
    if (line->text[0] != '-') return DelimiterMatch{kNoLevel, false, false};
    const uint16_t levels = OpenLevels(scan);
    for (uint16_t level = levels; level-- > 0;) {
        const bool innermost = level + 1 == levels;
        const MimeText &boundary = LevelBoundary(scan, level, levels);
        const bool closing = innermost ? BeginsWithDelimiter(line, scan->closeBoundary)
                                       : BeginsWithClosing(line, boundary);
        if (closing || BeginsWithDelimiter(line, boundary))
            return DelimiterMatch{static_cast<int16_t>(level), closing, innermost};
    }
    return DelimiterMatch{kNoLevel, false, false};
}

void LeaveForDelimiter(ScanState *scan, const DelimiterMatch &match) {
    EndLevelHeaderBlock(scan);
    if (match.level == kNoLevel) return;
    const uint16_t level = static_cast<uint16_t>(match.level);
    if (match.closing && level == 0) {
        ReturnToLevel(scan, 0);
        scan->nestFlags |= NEST_CLOSED;
    } else if (match.closing) {
        ReturnToLevel(scan, static_cast<uint16_t>(level - 1));
        ResumeParts(scan);
    } else if (!match.innermost) {
        ReturnToLevel(scan, level);
        ResumeParts(scan);
    }
}

void OpenLevelForBoundary(ScanState *scan) {
    const uint16_t levels = OpenLevels(scan);
    const uint16_t state = scan->mimeState;
    if (levels == 0) {
        scan->boundaryDepth = 1;
        scan->nestFlags = NEST_LEVEL_OPENED;
    } else if (scan->nestFlags & NEST_CLOSED) {
        // After the outermost closing delimiter: a new message (the next one
        // of a mailbox) begins with one level of its own.
        scan->boundaryDepth = 1;
        scan->nestFlags = NEST_LEVEL_OPENED;
        scan->mimeState =
            static_cast<uint16_t>(state & ~(MIME_CLOSED | MIME_IN_PARTS | MIME_PREAMBLE));
    } else if ((state & MIME_IN_PARTS) && !(scan->nestFlags & NEST_LEVEL_OPENED) &&
               levels < kMaxMimeDepth) {
        // A part of an open level is itself a multipart.
        scan->enclosing[levels - 1] = scan->boundary;
        scan->boundaryDepth = static_cast<uint16_t>(levels + 1);
        scan->nestFlags |= NEST_LEVEL_OPENED;
        scan->mimeState = static_cast<uint16_t>(state & ~(MIME_IN_PARTS | MIME_PREAMBLE));
    } else {
        // The same header block again, or the top headers: the innermost
        // level's delimiters are replaced.
        scan->nestFlags |= NEST_LEVEL_OPENED;
    }
}

void SetInnermostDelimiters(ScanState *scan, const MimeText &boundary) {
    const uint16_t length = FieldLength(boundary) < kMimeTextMax - 2
                                ? FieldLength(boundary)
                                : static_cast<uint16_t>(kMimeTextMax - 2);
    MimeText &open = scan->boundary;
    std::memmove(open.text, boundary.text, length);
    open.text[length] = 0;
    open.length = static_cast<uint8_t>(length);
    MimeText &close = scan->closeBoundary;
    std::memcpy(close.text, open.text, length);
    close.text[length] = '-';
    close.text[length + 1] = '-';
    close.text[length + 2] = 0;
    close.length = static_cast<uint8_t>(length + 2);
    scan->mimeState |= MIME_BOUNDARY;
}

void EndLevelHeaderBlock(ScanState *scan) {
    scan->nestFlags = static_cast<uint16_t>(scan->nestFlags & ~NEST_LEVEL_OPENED);
}

void ClearLevels(ScanState *scan) {
    scan->boundaryDepth = 0;
    scan->nestFlags = 0;
}

bool BeginsWithHyphens(const LineRecord *line) {
    return LineTextLength(line) >= 2 && line->text[0] == '-' && line->text[1] == '-';
}

}  // namespace vs_text
