/*
 * read_utf8_unicode.cpp - the UTF-8 reader.
 *
 * Decodes UTF-8 sequences into 16-bit code units with the sequence-length
 * and lead-byte-mask slices of GenInit, then cuts paragraphs exactly as the
 * UTF-16 readers do (paragraph.h).  A read always ends between sequences.
 */
#include "readers/paragraph.h"
#include "readers/readers.h"

namespace vs_text {

int16_t ReadUTF8Unicode(CharStream *cs, TextProc *proc) {
    return paragraph::ReadUnicodeParagraphs<paragraph::Utf8Units>(cs, proc);
}

}  // namespace vs_text
