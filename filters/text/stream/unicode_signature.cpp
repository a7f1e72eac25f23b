/*
 * unicode_signature.cpp - byte-order signatures at the start of a file.
 *
 * A signature decides the character set and, for UTF-16, the byte order,
 * whatever file type the host named; the signature bytes are skipped so that
 * no reader ever sees them.  UTF-8 is recorded as FLAG_UTF8 so that the read
 * dispatch (and a restored save area) reads such a stream as UTF-8.
 */
#include "stream/stream.h"

namespace vs_text {

bool IsSignatureTestedType(uint16_t fileId) {
    switch (fileId) {
        case VW_TYPE_GENERIC_TEXT:
        case VW_TYPE_ASCII_7BIT:
        case VW_TYPE_ANSI_7BIT:
        case VW_TYPE_UNICODE:
        case VW_TYPE_ASCII_8BIT:
        case VW_TYPE_ANSI_8BIT:
        case VW_TYPE_MAC_7BIT:
        case VW_TYPE_MAC_8BIT:
        case VW_TYPE_UTF8:
            return true;
        default:
            return false;
    }
}

bool IsUnicodeHeader(FilterInfo *info, TextProc *proc) {
    CharStream *cs = proc->charStream;
    uint16_t &flags = proc->save.flags;
    VwCharSeek(cs, 0, 0);
    const int c1 = VwCharGet(cs);
    const int c2 = VwCharGet(cs);
    if (c1 == 0xFE && c2 == 0xFF) {
        info->charSet = VW_CS_UNICODE;
        flags |= FLAG_UTF16 | FLAG_BIG_ENDIAN;
        return true;
    }
    if (c1 == 0xFF && c2 == 0xFE) {
        info->charSet = VW_CS_UNICODE;
        flags = static_cast<uint16_t>((flags | FLAG_UTF16) & ~FLAG_BIG_ENDIAN);
        return true;
    }
    if (c1 == 0xEF && c2 == 0xBB && VwCharGet(cs) == 0xBF) {
        info->charSet = VW_CS_UNICODE;
        flags |= FLAG_UTF8;
        return true;
    }
    VwCharSeek(cs, 0, 0);
    return false;
}

}  // namespace vs_text
