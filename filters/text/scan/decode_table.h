/*
 * decode_table.h - which table the data of a block is decoded by.
 *
 * A block is decoded by the standard table of its encoding unless a table
 * header before it defined one of its own.  The read loop of the main
 * stream and the sub-stream open both settle table headers and ready the
 * table here, so the two always agree on it.
 */
#ifndef VS_TEXT_DECODE_TABLE_H
#define VS_TEXT_DECODE_TABLE_H

#include <cstdint>

#include "scan/lines.h"

namespace vs_text {

// GenInit's table for encoding: base64, xxencode, else uuencode.
const uint8_t *StandardTable(uint16_t encoding);
// A table header (LINE_TABLE; its text is the table) was met.  When the
// table in use equals a standard one, the encoding becomes that table's;
// otherwise the header's table becomes the table in use (SCAN_TABLE_LOADED)
// and the encoding ENC_TABLE.
void SettleTableHeader(const LineRecord *line, ScanState *scan);
// Data begins: without a loaded table, the standard table of scan->encoding
// is loaded.
void ReadyDecodeTable(ScanState *scan);

}  // namespace vs_text

#endif
