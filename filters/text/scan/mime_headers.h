/*
 * mime_headers.h - MIME header recognition and quoted-printable display.
 *
 * The line scanner hands every line outside encoded data to the recogniser
 * while MIME_PART is set; the recogniser keeps its state in the ScanState and
 * sends no output.  The small string helpers are shared with the scanner.
 */
#ifndef VS_TEXT_MIME_HEADERS_H
#define VS_TEXT_MIME_HEADERS_H

#include <cstdint>

#include "scan/gen_tables.h"
#include "scan/lines.h"

namespace vs_text {

// For every line outside encoded data while MIME_PART is set and SCAN_QUOTED
// is clear.  May set LINE_DATA_BEGIN on the line and change the scan state.
void LookForMimeHeaders(LineRecord *line, ScanState *scan);
// For the lines of a quoted-printable part: decodes them in place or notices
// the delimiter that ends the part.
void CheckQuotedData(LineRecord *line, ScanState *scan);
// 0 and *indexOut set when needle occurs in the first hayLen bytes of hay.
int16_t msubstr(const char *hay, uint16_t hayLen, const char *needle, uint16_t needleLen,
                uint16_t *indexOut);
// Zero-terminated copy with A-Z made lower case; dst holds strlen(src) + 1.
void mtolower(const char *src, char *dst);
// Bounded form: lower-cases at most n bytes of src (stopping at its zero) into
// dst and terminates it; dst holds n + 1 bytes.
void mtolowern(const char *src, char *dst, uint16_t n);

// True when the line's text begins with the delimiter's text, compared over
// the delimiter's length but never past its field, whatever its length byte
// says.  The scanner ends MIME data by it, the recogniser parts.
bool BeginsWithDelimiter(const LineRecord *line, const MimeText &delimiter);
// True when lower (a lower-case copy of text) begins with keyword k.
bool BeginsWithKeyword(const char *lower, geninit::Keyword k);

}  // namespace vs_text

#endif
