/*
 * gen_tables.h - where each constant table lies inside GenInit.
 *
 * GenInit (vsd_text.cpp) holds the decode tables, the UTF-8 tables and the
 * MIME keywords in one exported block.  The scanner, the MIME recogniser,
 * the data-line test and the decoders read their tables through these
 * accessors; the UTF-8 reader reads its two slices by offset.
 */
#ifndef VS_TEXT_GEN_TABLES_H
#define VS_TEXT_GEN_TABLES_H

#include <cstddef>
#include <cstdint>

#include "vs_text/vs_text_api.h"

namespace vs_text {

// The constant tables of vsd_text.cpp, by slice.
namespace geninit {
constexpr size_t kUudecode = 0;
constexpr size_t kXxdecode = 128;
constexpr size_t kBase64 = 256;
constexpr size_t kUtf8Masks = 384;
constexpr size_t kUtf8Lengths = 392;  // for the bytes 0x80..0xFF
constexpr size_t kKeywords = 520;     // eight records of 32 bytes
constexpr size_t kKeywordRecord = 32;
enum Keyword {
    kMimeVersion = 0,
    kContentType = 1,
    kContentTransferEncoding = 2,
    kContentDisposition = 3,
    kName = 4,
    kBoundary = 5,
    kBase64Word = 6,
    kQuotedPrintable = 7
};
inline const uint8_t *UudecodeTable() { return GenInit + kUudecode; }
inline const uint8_t *XxdecodeTable() { return GenInit + kXxdecode; }
inline const uint8_t *Base64Table() { return GenInit + kBase64; }
// Keyword record k: its length and its zero-terminated lower-case text.
inline uint8_t KeywordLength(Keyword k) { return GenInit[kKeywords + k * kKeywordRecord]; }
inline const char *KeywordText(Keyword k) {
    return reinterpret_cast<const char *>(GenInit + kKeywords + k * kKeywordRecord + 1);
}
}  // namespace geninit

}  // namespace vs_text

#endif
