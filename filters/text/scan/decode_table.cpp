/*
 * decode_table.cpp - settling table headers and loading the standard tables.
 *
 * The state is the decode table and the encoding in the ScanState; the
 * standard tables are GenInit's.
 */
#include <cstring>

#include "scan/decode_table.h"
#include "scan/gen_tables.h"

namespace vs_text {

namespace {

bool TableEquals(const uint8_t *a, const uint8_t *b) {
    return std::memcmp(a, b, kDecodeTableSize) == 0;
}

}  // namespace

const uint8_t *StandardTable(uint16_t encoding) {
    if (encoding == ENC_BASE64) return geninit::Base64Table();
    if (encoding == ENC_XXENCODE) return geninit::XxdecodeTable();
    return geninit::UudecodeTable();
}

void SettleTableHeader(const LineRecord *line, ScanState *scan) {
    const uint8_t *inUse = scan->decodeTable;
    if (TableEquals(inUse, geninit::Base64Table())) {
        scan->encoding = ENC_BASE64;
    } else if (TableEquals(inUse, geninit::UudecodeTable())) {
        scan->encoding = ENC_UUENCODE;
    } else if (TableEquals(inUse, geninit::XxdecodeTable())) {
        scan->encoding = ENC_XXENCODE;
    } else {
        std::memcpy(scan->decodeTable, line->text, kDecodeTableSize);
        scan->scanFlags |= SCAN_TABLE_LOADED;
        scan->encoding = ENC_TABLE;
    }
}

void ReadyDecodeTable(ScanState *scan) {
    if (scan->scanFlags & SCAN_TABLE_LOADED) return;
    std::memcpy(scan->decodeTable, StandardTable(scan->encoding), kDecodeTableSize);
    scan->scanFlags |= SCAN_TABLE_LOADED;
}

}  // namespace vs_text
