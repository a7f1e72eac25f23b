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

#include "scan/lines.h"

namespace vs_text {

// The value of byte c in a 128-entry decode table: 255 (outside the alphabet)
// for c of 128 or more, which has no entry.  Every lookup of a line byte in
// a decode table goes through here, so no table is read past its end.
inline uint8_t TableValue(const uint8_t *table, uint8_t c) {
    return c < kDecodeTableSize ? table[c] : 255;
}

// Byte i of a line's text; past its end, the zero bytes that terminate it.
inline uint8_t LineByte(const LineRecord *line, uint16_t i) {
    return i < LineTextLength(line) ? line->text[i] : 0;
}

// 0 when b begins with a, compared over at most n bytes and up to a's end;
// -1 when a is empty and b is not.
int16_t strcmpn(const char *a, const char *b, uint16_t n);
// uuencoded, xxencoded or table-encoded line, by scan->decodeTable.  False
// when the line is left as it was (no table loaded) or emptied (no count).
bool DecodeLine(LineRecord *line, const ScanState *scan);
// A line of a MIME part, by scan->encoding.  False when the line is left as
// it was (no table loaded) or is empty.
bool DecodeMimeLine(LineRecord *line, ScanState *scan);
// One line of base64 data, after the values scan->base64Carry holds.
// Characters outside the alphabet are passed over.  A group the line leaves
// unfinished is kept there for the next line, unless padding ('=') ends it:
// then its bytes are given and the rest of the line is ignored.
void DecodeBase64(LineRecord *line, ScanState *scan);
// The data has ended: appends the bytes of the unfinished group (one for two
// values, two for three) to the decoded line and forgets the group.
void FlushBase64(LineRecord *line, ScanState *scan);
// One quoted-printable line: "=" and two hex digits (0-9, A-F) become their
// byte, a final "=" (a soft line break) one zero byte; any other "=" stays
// as it stands, with what follows it.
void DecodeQuoted(LineRecord *line);

}  // namespace vs_text

#endif
