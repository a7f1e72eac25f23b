/*
 * line_fixture.h - LineRecord and ScanState values built directly, for the
 * tests of the routines the line scanner calls on one line at a time (the
 * decoders, the data-line test, the MIME recogniser).
 *
 * MakeLine lays a string into a line the way the scanner delivers it: len
 * bytes of text followed by zeros; the rest of text is filled with a marker
 * byte so that a routine reading past the two zeros shows up in the result.
 * MakeScan gives a scan state with a chosen decode table, loaded or not.
 */
#ifndef VS_TEXT_TEST_LINE_FIXTURE_H
#define VS_TEXT_TEST_LINE_FIXTURE_H

#include <cstring>
#include <string>

#include "scan/gen_tables.h"
#include "scan/lines.h"

namespace vstest {

// What lies in text beyond the two zeros after the line.
constexpr uint8_t kStaleByte = 0x5A;

inline LineRecord MakeLine(const std::string &text) {
    LineRecord line;
    std::memset(&line, 0, sizeof line);
    std::memset(line.text, kStaleByte, sizeof line.text);
    const size_t n = text.size() < vs_text::kMaxTextBytes ? text.size() : vs_text::kMaxTextBytes;
    std::memcpy(line.text, text.data(), n);
    line.text[n] = 0;
    line.text[n + 1] = 0;
    line.len = static_cast<uint16_t>(n);
    return line;
}

// The line's text as its len bytes.
inline std::string TextOf(const LineRecord &line) {
    return std::string(reinterpret_cast<const char *>(line.text), line.len);
}

enum class Table { kNone, kUu, kXx, kBase64 };

inline const uint8_t *StandardTable(Table t) {
    switch (t) {
    case Table::kUu: return vs_text::geninit::UudecodeTable();
    case Table::kXx: return vs_text::geninit::XxdecodeTable();
    case Table::kBase64: return vs_text::geninit::Base64Table();
    case Table::kNone: break;
    }
    return nullptr;
}

// A scan state with t in decodeTable and SCAN_TABLE_LOADED set (kNone: an
// empty table of 255s, not loaded).
inline ScanState MakeScan(Table t, uint16_t encoding = vs_text::ENC_NONE) {
    ScanState scan;
    std::memset(&scan, 0, sizeof scan);
    scan.encoding = encoding;
    if (t == Table::kNone) {
        std::memset(scan.decodeTable, 255, sizeof scan.decodeTable);
    } else {
        std::memcpy(scan.decodeTable, StandardTable(t), sizeof scan.decodeTable);
        scan.scanFlags = vs_text::SCAN_TABLE_LOADED;
    }
    return scan;
}

}  // namespace vstest

#endif
