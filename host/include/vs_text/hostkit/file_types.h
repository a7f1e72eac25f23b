/*
 * file_types.h - what kind of text each of the filter's file types is.
 *
 * The one place that answers the questions hosts ask of a file-type id:
 * is it mail (read through the mail view), is it EBCDIC, is it read line
 * by line (the 8-bit and 7-bit readers, which recognise mail headers, MIME
 * parts and encoded blocks and report embedded files), and can one file of
 * it be read in pieces on several threads at once.  The filter chooses its
 * reader by the same ids (and the character set its utility library gives
 * each); an id it does not list reads as 8-bit text.
 */
#ifndef VS_TEXT_HOSTKIT_FILE_TYPES_H
#define VS_TEXT_HOSTKIT_FILE_TYPES_H

namespace vs_text::hostkit {

enum class TypeFamily {
    EightBit,    // single-byte 8-bit sets and the double-byte Asian sets: read line by line
    SevenBit,    // the 7-bit sets: read line by line
    Mail,        // Text Mail: 8-bit, read line by line, and message by message through the mail view
    Utf16,       // Unicode: UTF-16 in either byte order
    Utf8,        // UTF-8 encoded Unicode
    Ebcdic,      // the EBCDIC code pages
};

// The family of a file-type id; EightBit for an id the filter does not list.
TypeFamily FamilyOfType(int fileId);

// Read through the mail view, message by message.
inline bool ReadsAsMail(int fileId) { return FamilyOfType(fileId) == TypeFamily::Mail; }

// Bytes in one of the EBCDIC code pages.
inline bool IsEbcdicType(int fileId) { return FamilyOfType(fileId) == TypeFamily::Ebcdic; }

// Read by the 8-bit or 7-bit reader, line by line: the only readers that
// recognise mail and MIME headers and report encoded blocks.
inline bool ReadsLineByLine(int fileId) {
    TypeFamily family = FamilyOfType(fileId);
    return family == TypeFamily::EightBit || family == TypeFamily::SevenBit || family == TypeFamily::Mail;
}

// A stream of this type keeps its state per line and its lines end at a
// line feed byte, so that a large file can be cut at line starts and its
// pieces read at once (UTF-16 and EBCDIC have no such byte; mail is read
// message by message).  A file that begins with a UTF-16 byte-order mark
// is UTF-16 whatever its type.
inline bool ReadsInPieces(int fileId) {
    TypeFamily family = FamilyOfType(fileId);
    return family == TypeFamily::EightBit || family == TypeFamily::SevenBit || family == TypeFamily::Utf8;
}

}  // namespace vs_text::hostkit

#endif
