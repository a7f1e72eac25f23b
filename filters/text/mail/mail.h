/*
 * mail.h - mail and encoded-block recognition.
 *
 * MIME header recognition and quoted-printable display, the data-line test
 * for uuencoded, xxencoded and table-encoded lines, the mail header display
 * and the markers that stand for encoded blocks.  Only the markers and the
 * header display send output.
 */
#ifndef VS_TEXT_MAIL_H
#define VS_TEXT_MAIL_H

#include <cstdint>

#include "frame/textproc.h"
#include "readers/lines.h"

namespace vstext {

/* MIME header recognition */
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

/* Data-line test */
// 0 when the line is no data line of uu/xx/table data, else the code 2..5.
uint16_t ValidUueData(const LineRecord *line, const ScanState *scan);
// Characters of a line carrying count bytes (length character included), or
// 0 when above 88.
uint16_t CalcCodedLen(uint16_t count, uint16_t padded);
// 1 when the line's characters (all but the last) are in the table's alphabet.
int ValidateData(const LineRecord *line, const uint8_t *table);

/* Mail header display */
void CheckUsenetHeader(const LineRecord *line, TextProc *proc);

/* Encoded-block markers */
constexpr size_t kNameBufferSize = 256;
void StartUueBlock(const LineRecord *line, TextProc *proc);
void EndUueBlock(TextProc *proc);
void GetUueFilename(char *name, const LineRecord *line);  // name: kNameBufferSize

}  // namespace vstext

#endif
