/*
 * data_lines.cpp - is this line a data line of uuencoded, xxencoded or
 * table-encoded data?
 *
 * The line scanner asks for every line inside such data, and for the two
 * lines after a begin line to confirm the block and learn its encoding.  A
 * line is judged by its length character (the first), its length and its
 * alphabet: the length character's table value is the number of bytes the
 * line carries, which fixes how many characters it must have, padded to
 * whole groups of four or not.  Without a loaded table the standard uudecode
 * and xxdecode tables are tried; with one, only scan->decodeTable.  Nothing
 * is changed and no state is kept.
 */
#include "scan/data_lines.h"
#include "scan/decoders.h"
#include "scan/gen_tables.h"

namespace vs_text {

namespace {

constexpr uint16_t kPadded = 1;
constexpr uint16_t kUnpadded = 0;
constexpr uint32_t kLongestDataLine = 88;

// The line's length for the count its length character gives under table.
uint16_t CodedLenOf(uint8_t lengthChar, const uint8_t *table, uint16_t padded) {
    return CalcCodedLen(TableValue(table, lengthChar), padded);
}

// Length n fits under table, padded or not, and the alphabet test passes.
bool Fits(const LineRecord *line, const uint8_t *table, uint16_t padded, uint16_t n) {
    return CodedLenOf(line->text[0], table, padded) == n && ValidateData(line, table);
}

uint16_t FitStandardTables(const LineRecord *line, uint16_t n) {
    const uint8_t *uu = geninit::UudecodeTable();
    const uint8_t *xx = geninit::XxdecodeTable();
    const uint8_t c = line->text[0];
    const uint16_t uuPadded = CodedLenOf(c, uu, kPadded);
    // A full line (length character M) may carry one character more.
    const bool uuPaddedFits = uuPadded == n || (c == 'M' && uuPadded == n - 1);
    if (uuPaddedFits && ValidateData(line, uu)) return ENC_UUENCODE;
    if (Fits(line, xx, kPadded, n)) return ENC_XXENCODE;
    if (Fits(line, uu, kUnpadded, n)) return ENC_UUENCODE;
    if (Fits(line, xx, kUnpadded, n)) return ENC_XXENCODE;
    return 0;
}

uint16_t FitLoadedTable(const LineRecord *line, const ScanState *scan, uint16_t n) {
    const uint8_t *table = scan->decodeTable;
    const uint8_t c = line->text[0];
    const uint16_t padded = CodedLenOf(c, table, kPadded);
    if (padded == n) return ValidateData(line, table) ? ENC_TABLE : 0;
    if ((scan->encoding == ENC_TABLE_LONG || c == 'M') && padded == n - 1) {
        return ValidateData(line, table) ? ENC_TABLE_LONG : 0;
    }
    return Fits(line, table, kUnpadded, n) ? ENC_TABLE : 0;
}

}  // namespace

uint16_t CalcCodedLen(uint16_t count, uint16_t padded) {
    // Worked out in 32 bits: a large count must not wrap to a small length.
    const uint32_t bytes = count;
    const uint32_t length = padded != 0 ? (bytes + 2) / 3 * 4 + 1 : (4 * bytes + 2) / 3 + 1;
    return length > kLongestDataLine ? 0 : static_cast<uint16_t>(length);
}

bool ValidateData(const LineRecord *line, const uint8_t *table) {
    const uint16_t n = LineTextLength(line);
    // The last character is not looked at.
    for (uint16_t i = 0; i + 1 < n; ++i) {
        if (TableValue(table, line->text[i]) == 255) return false;
    }
    return true;
}

uint16_t ValidUueData(const LineRecord *line, const ScanState *scan) {
    const uint16_t n = LineTextLength(line);
    if (n == 0) return 0;
    const uint8_t c = line->text[0];
    if (c < 0x20 || c > 0x7E) return 0;
    if ((scan->scanFlags & SCAN_TABLE_LOADED) == 0) return FitStandardTables(line, n);
    return FitLoadedTable(line, scan, n);
}

}  // namespace vs_text
