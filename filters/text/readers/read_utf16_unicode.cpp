/*
 * read_utf16_unicode.cpp - the UTF-16 readers.
 *
 * Bytes straight from the CharStream, two per code unit, cut into paragraphs
 * at line ends, at the paragraph separator and at the size limits; the
 * paragraph loop is shared with the UTF-8 reader (paragraph.h).  The two
 * readers differ only in the byte order.
 */
#include "readers/paragraph.h"
#include "readers/readers.h"

namespace vs_text {

int16_t ReadLittleEndUnicode(CharStream *cs, TextProc *proc) {
    return paragraph::ReadUnicodeParagraphs<paragraph::Utf16LeUnits>(cs, proc);
}

int16_t ReadBigEndUnicode(CharStream *cs, TextProc *proc) {
    return paragraph::ReadUnicodeParagraphs<paragraph::Utf16BeUnits>(cs, proc);
}

}  // namespace vs_text
