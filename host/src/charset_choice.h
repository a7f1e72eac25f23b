/*
 * charset_choice.h - the character set a MIME part is read in, chosen as
 * mail readers choose it, and why when it is not the set its label names.
 * Private to the host kit.
 *
 * In order:
 *   1. a byte-order mark before the text (UTF-8, UTF-16) wins over any
 *      label, as in a browser;
 *   2. a part with no label, a label that names no set (unknown-8bit, a
 *      made-up name) or a 7-bit label (us-ascii and its aliases) whose bytes
 *      are 8-bit is read as UTF-8 when they are valid UTF-8, else in the set
 *      the detector finds; with 7-bit bytes any ASCII set reads it
 *      (windows-1252);
 *   3. a label of the Encoding Standard's table reads as the standard says
 *      (iso-8859-1 as windows-1252, gb2312 as GBK, ...);
 *   4. any other label goes to ICU's aliases and the mislabels mail programs
 *      write (ResolveCharsetLabel).
 */
#ifndef VS_TEXT_HOSTKIT_CHARSET_CHOICE_H
#define VS_TEXT_HOSTKIT_CHARSET_CHOICE_H

#include <functional>
#include <string>
#include <string_view>

#include "vs_text/hostkit/library.h"

namespace vs_text::hostkit::detail {

struct PartCharset {
    std::string icuName;  // the converter the part's bytes are read with
    // Why the part is not read in the set its label names ("labelled
    // us-ascii, but the bytes are 8-bit and valid UTF-8"); "" when it is.
    std::string reason;
    // The label left the set to the bytes (rule 2): while they are 7-bit,
    // any ASCII set reads them.
    bool byTheBytes = false;
};

// The set the detector finds for bytes that no label settles: an ICU name.
using CharsetDetector = std::function<std::string(std::string_view bytes)>;

// label: the charset parameter as written ("" for none); bytes: the part's
// body after its transfer encoding (all of it, or as much as is judged).
PartCharset ChoosePartCharset(std::string_view label, std::string_view bytes, const CharsetDetector &detect);

// True when bytes hold a byte of 0x80 or more.
bool HasEightBitBytes(std::string_view bytes);

// The kit's detector for a part's bytes: the file type DetectHead finds,
// and the set the library gives that type; windows-1252 for a type whose
// set no ICU converter reads.
std::string DetectedCharset(const FilterLibrary &library, std::string_view bytes);

}  // namespace vs_text::hostkit::detail

#endif
