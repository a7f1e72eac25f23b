/*
 * detect.h - choosing the file type of a file whose type is not known
 * (vstext's --type auto).
 *
 * Detection looks at the first 64 KiB of a file.  The rules, first that
 * applies:
 *   1. a byte-order mark: FF FE or FE FF give Unicode (4003), EF BB BF
 *      UTF-8 encoded Unicode (4025); then a mail or news header block, or a
 *      MIME entity's header block with Content-Type or Content-Transfer-
 *      Encoding (Text Mail, 1132); then valid UTF-8 with at least one byte
 *      above 0x7F (4025);
 *   2. UTF-16 without a mark: zero bytes in one half of the code units, the
 *      byte order told by that half and by where the line ends stand
 *      (0A 00 or 00 0A).  Little-endian text is read through an object that
 *      presents the mark FF FE before the file (see PrefixedIo);
 *   3. EBCDIC: a large share of 0x40 (the EBCDIC space) and of the EBCDIC
 *      letter ranges; the national code page among the pages of the
 *      language that the text's common words show, by how plausible its
 *      reading is (rule 4) and by the national letters it reads;
 *   4. candidates named by uchardet and by ICU's detector, each with its
 *      single-byte siblings (windows-1252 / Mac Roman / IBM437,
 *      windows-1250 / ISO-8859-2, windows-1251 / KOI8-R, the 7-bit sets):
 *      a double-byte or escape-sequence candidate that a detector ranks
 *      first and that decodes without error wins; otherwise the most
 *      plausible reading, the detectors' order breaking near ties;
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
    int runnerUpId = 0;          // the reading that came second; 0 when none was weighed
    std::string runnerUpReason;  // why it lost
};

// Both throw LibraryError when uchardet or ICU's detector, opened when text
// first needs them, cannot be loaded.
Detection DetectType(const FileIo &file);
// The rules on a file's first bytes; wholeFile tells that nothing follows.
Detection DetectHead(std::string_view head, bool wholeFile);

// The type that reads a set as uchardet or ICU's detector names it (any
// case), or 0 for a set that no type reads; for comparing the detectors.
int TypeForDetectorName(const char *name);

// The pieces of the rules, for the tests.
bool IsValidUtf8WithHighBytes(std::string_view head, bool wholeFile);
// The header names that make the block a mail, or "" when the text does not
// start with a mail or news header block.
std::string MailHeaderEvidence(std::string_view head);

}  // namespace vs_text::hostkit

#endif
