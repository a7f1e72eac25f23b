/*
 * detect.h - choosing the file type of a file whose type is not known
 * (vstext's --type auto), and for text in a single-byte set that no type
 * names, the set the host kit reads it in.
 *
 * Detection looks at the first 64 KiB of a file, and for the readings of
 * rule 4 at the runs of text around its 8-bit bytes and escapes wherever in
 * the file they are (the head, the next megabyte, and sixteen windows over
 * the rest of a larger file).  The rules, first that applies:
 *   1. a byte-order mark: FF FE or FE FF give Unicode (4003), EF BB BF
 *      UTF-8 encoded Unicode (4025); then a mail or news header block, or a
 *      MIME entity's header block with Content-Type or Content-Transfer-
 *      Encoding (Text Mail, 1132); then valid UTF-8 with at least one byte
 *      above 0x7F (4025), or a head of ASCII whose later runs are such UTF-8;
 *   2. UTF-16 without a mark: zero bytes in one half of the code units, the
 *      byte order told by that half and by where the line ends stand
 *      (0A 00 or 00 0A).  Little-endian text is read through an object that
 *      presents the mark FF FE before the file (see PrefixedIo);
 *   3. EBCDIC: a large share of 0x40 (the EBCDIC space) and of the EBCDIC
 *      letter ranges; the national code page whose reading is most
 *      plausible (rule 4), scored by its own languages' letter pairs and by
 *      the national letters it reads;
 *   4. a double-byte or escape-sequence set that uchardet or ICU's detector
 *      ranks first and that decodes without error; otherwise the most
 *      plausible of the readings in every single-byte set (the types' sets,
 *      and ISO-8859-15, IBM850, windows-1253/1254/1257/1258, ISO-8859-3/5/
 *      6/7/9/13, IBM866, KOI8-U and TIS-620, which the host kit reads) and
 *      the double-byte sets of the families the detectors name: the judge's
 *      penalty for oddities (reading_judge.h) and the cost of its letters
 *      under the language that fits it best beyond the best reading's
 *      (language_model.h); the detectors' order breaks exact ties;
 *   5. ANSI 8 bit (4005) when nothing else applies.
 */
#ifndef VS_TEXT_HOSTKIT_DETECT_H
#define VS_TEXT_HOSTKIT_DETECT_H

#include <string>
#include <string_view>

#include "vs_text/hostkit/file_io.h"

namespace vs_text::hostkit {

// The most of a file that detection reads.
constexpr size_t kDetectionHeadSize = 64 * 1024;

struct Detection {
    int fileId = 0;
    std::string reason;  // for "vstext info": why this type
    // Little-endian UTF-16 without a byte-order mark: the file is to be read
    // through an object that presents FF FE first.
    bool littleEndianWithoutMark = false;
    // A single-byte set that no type names (ISO-8859-7, windows-1254, ...):
    // its ICU name, the file being read as fileId, ANSI 8 bit, with the host
    // kit converting its bytes in that set (NamedCharSetId gives the id to
    // convert with); "" when the type's own set reads the file.
    std::string charSetName;
    int runnerUpId = 0;               // the reading that came second; 0 when none was weighed
    std::string runnerUpCharSetName;  // its set, as charSetName
    std::string runnerUpReason;       // why it lost
    // Not "" when the bytes are binary data (an executable, an image, an
    // archive, bytes that are no text in any reading): why, as "ELF
    // executable" or "NUL bytes (31% of the first 65536 bytes)".  fileId
    // is still the type that would read them.
    std::string binary;
};

// Both throw LibraryError when uchardet or ICU's detector, opened when text
// first needs them, cannot be loaded.
Detection DetectType(const FileIo &file);
// The rules on a file's first bytes; wholeFile tells that nothing follows.
Detection DetectHead(std::string_view head, bool wholeFile);

// The type that reads a set as uchardet or ICU's detector names it (any
// case), or 0 for a set that no type reads; for comparing the detectors.
int TypeForDetectorName(const char *name);
// The same with the set the host kit reads it in, for the sets no type names.
struct DetectorReading {
    int fileId = 0;           // 0 for a set that is none of detection's candidates
    std::string charSetName;  // as Detection::charSetName
};
DetectorReading ReadingForDetectorName(const char *name);

// The pieces of the rules, for the tests.
bool IsValidUtf8WithHighBytes(std::string_view head, bool wholeFile);
// The header names that make the block a mail, or "" when the text does not
// start with a mail or news header block.
std::string MailHeaderEvidence(std::string_view head);

}  // namespace vs_text::hostkit

#endif
