/*
 * data_lines.h - the test for data lines of uuencoded, xxencoded and
 * table-encoded data.
 *
 * The line scanner asks it for every line inside such data and for the two
 * lines that confirm a begin line.  It judges a line and keeps no state.
 */
#ifndef VS_TEXT_DATA_LINES_H
#define VS_TEXT_DATA_LINES_H

#include <cstdint>

#include "scan/lines.h"

namespace vs_text {

// 0 when the line is no data line of uu/xx/table data, else the code 2..5.
uint16_t ValidUueData(const LineRecord *line, const ScanState *scan);
// Characters of a line carrying count bytes (length character included), or
// 0 when above 88.
uint16_t CalcCodedLen(uint16_t count, uint16_t padded);
// True when the line's characters (all but the last) are in the table's alphabet.
bool ValidateData(const LineRecord *line, const uint8_t *table);

}  // namespace vs_text

#endif
