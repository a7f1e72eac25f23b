/*
 * mime_levels.h - the open levels of nested multipart messages.
 *
 * A multipart part may hold another multipart: an alternative body inside a
 * mixed message, a related part inside the alternative, a forwarded message
 * with parts of its own.  Each level has its delimiter; data ends at the
 * delimiter of any open level, and a delimiter of an outer level also closes
 * every level inside it (a missing inner closing delimiter is common).  The
 * levels live in the ScanState (boundary and closeBoundary are the innermost
 * level's, enclosing[] holds the others), so that they travel with every
 * saved copy.  Mail with one level gives exactly the states it gave before
 * levels were kept.
 */
#ifndef VS_TEXT_MIME_LEVELS_H
#define VS_TEXT_MIME_LEVELS_H

#include <cstdint>

#include "scan/lines.h"

namespace vs_text {

// What a line is among the delimiters of the open levels.
struct DelimiterMatch {
    int16_t level;  // the level it belongs to, 0 the outermost; kNoLevel when none
    bool closing;   // the level's closing delimiter
    bool innermost; // level is the innermost open level
};
constexpr int16_t kNoLevel = -1;

// The open levels: 0 without MIME_BOUNDARY, else boundaryDepth, at least 1
// and at most kMaxMimeDepth whatever a restored copy holds.
uint16_t OpenLevels(const ScanState *scan);

// The delimiter of an open level the line begins with, the innermost level
// looked at first.
DelimiterMatch MatchDelimiter(const LineRecord *line, const ScanState *scan);

// A delimiter line of an open level: returns to that level (its next part
// follows), or to the level around it when it closes an inner level.  The
// outermost closing delimiter leaves one level, as a message with one level
// has.  A delimiter of the innermost level changes nothing but the flags of
// the header block.
void LeaveForDelimiter(ScanState *scan, const DelimiterMatch &match);

// A boundary parameter is about to set the delimiters: in a part's headers
// inside an open level it opens a new, inner level; otherwise it replaces
// the innermost level's delimiters, and after the outermost closing
// delimiter it begins a new message.
void OpenLevelForBoundary(ScanState *scan);

// Makes boundary ("--" and the boundary) the innermost level's delimiter,
// with its closing delimiter; at most kMimeTextMax - 2 characters are kept,
// so that the closing one fits its field too.  Sets MIME_BOUNDARY.
void SetInnermostDelimiters(ScanState *scan, const MimeText &boundary);

// The header block being read is over (its blank line or a delimiter).
void EndLevelHeaderBlock(ScanState *scan);

// Forgets every level (a keyword line opened a new message).
void ClearLevels(ScanState *scan);

// A line that begins with two hyphens, as every delimiter does; never a line
// of base64 data.
bool BeginsWithHyphens(const LineRecord *line);

}  // namespace vs_text

#endif
