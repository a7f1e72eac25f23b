/*
 * file_types.cpp - the family of each file-type id, as the filter's read
 * dispatch chooses its reader.
 */
#include "vs_text/hostkit/file_types.h"

#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

// Maps a file-type id to its family with one stateless switch. An id without a case, even an
// unknown one, yields EightBit instead of an error, so a new id of another family needs its own
// case. The result drops the variant: VW_TYPE_EBCDIC_37 and VW_TYPE_EBCDIC_500 both give Ebcdic,
// and only the id tells them apart.
TypeFamily FamilyOfType(int fileId) {
    switch (fileId) {
    case VW_TYPE_ASCII_7BIT:
    case VW_TYPE_ANSI_7BIT:
    case VW_TYPE_HEBREW_7BIT:
    case VW_TYPE_7BIT_TEXT:
        return TypeFamily::SevenBit;
    case VW_TYPE_TEXT_MAIL: return TypeFamily::Mail;
    case VW_TYPE_UNICODE: return TypeFamily::Utf16;
    case VW_TYPE_UTF8: return TypeFamily::Utf8;
    case VW_TYPE_EBCDIC_TEXT:
    case VW_TYPE_EBCDIC_37:
    case VW_TYPE_EBCDIC_273:
    case VW_TYPE_EBCDIC_277:
    case VW_TYPE_EBCDIC_278:
    case VW_TYPE_EBCDIC_280:
    case VW_TYPE_EBCDIC_284:
    case VW_TYPE_EBCDIC_285:
    case VW_TYPE_EBCDIC_297:
    case VW_TYPE_EBCDIC_500:
    case VW_TYPE_EBCDIC_870:
    case VW_TYPE_EBCDIC_871:
    case VW_TYPE_EBCDIC_1026:
        return TypeFamily::Ebcdic;
    default: return TypeFamily::EightBit;
    }
}

}  // namespace vs_text::hostkit
