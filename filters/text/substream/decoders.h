/*
 * decoders.h - in-place line decoders and the bounded comparison.
 *
 * The decoders turn one scanned line into the bytes it encodes: the decoded
 * bytes replace the line's text, len becomes their number and the line gets
 * LINE_DECODED.  Each works in a fixed work area and never writes outside
 * the line record.
 */
#ifndef VS_TEXT_DECODERS_H
#define VS_TEXT_DECODERS_H

#include <cstdint>

#include "readers/lines.h"

namespace vstext {

// 0 when b begins with a, compared over at most n bytes and up to a's end;
// -1 when a is empty and b is not.
int16_t strcmpn(const char *a, const char *b, uint16_t n);
// uuencoded, xxencoded or table-encoded line, by scan->decodeTable.
int DecodeLine(LineRecord *line, const ScanState *scan);
// A line of a MIME part, by scan->encoding.
int DecodeMimeLine(LineRecord *line, const ScanState *scan);
void DecodeBase64(LineRecord *line, const ScanState *scan);
void DecodeQuoted(LineRecord *line);

}  // namespace vstext

#endif
