/*
 * encoding_labels.h - charset labels as browsers and mail readers read
 * them: the label table of the WHATWG Encoding Standard (its section
 * "Names and labels"), which maps every label
 * in use to one of about forty encodings: iso-8859-1, us-ascii and latin1
 * are windows-1252, gb2312 is GBK, ks_c_5601-1987 and euc-kr are
 * windows-949, utf-16 is UTF-16LE, and so on.  Private to the host kit.
 *
 * Each encoding comes with the ICU converter that decodes it as the
 * standard does (GBK with the gb18030 decoder, Big5 with HKSCS, EUC-KR as
 * windows-949, Shift_JIS as windows-31j); ICU's HKSCS gives a few dozen
 * rare characters (the combining pairs among them) as private-use code
 * points where the standard's index has the characters.  Where the standard reads a label
 * as "replacement" (one U+FFFD for the whole text, a guard of browsers
 * against ISO-2022-KR, ISO-2022-CN and HZ), the label reads with its own
 * converter instead: a mail in those sets is old Korean or Chinese mail,
 * and its text is worth more than the guard.  Two encodings have no ICU
 * converter here (ISO-8859-16, x-user-defined): their icuName is "".
 */
#ifndef VS_TEXT_HOSTKIT_ENCODING_LABELS_H
#define VS_TEXT_HOSTKIT_ENCODING_LABELS_H

#include <string_view>

namespace vs_text::hostkit::detail {

struct WebEncoding {
    std::string_view name;     // the standard's name: "windows-1252", "GBK", "replacement", ...
    std::string_view icuName;  // the converter that decodes it; "" when ICU has none
};

// The encoding a label names (white space and quotes around it ignored,
// any case), or null for a label the standard does not list.
const WebEncoding *LookUpEncodingLabel(std::string_view label);

}  // namespace vs_text::hostkit::detail

#endif
