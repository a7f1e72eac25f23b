/*
 * encoding_labels.cpp - the Encoding Standard's label table, with the ICU
 * converter of each encoding.  The labels are kept sorted (checked when
 * compiling) and found by binary search.  Constant tables only.
 */
#include "encoding_labels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "ascii_case.h"
#include "header_syntax.h"

namespace vs_text::hostkit::detail {

namespace {

// Turns a charset label, as found in a header or markup, into an encoding's standard name and the
// ICU converter that decodes it. The lookup strips and lowers the label, searches a sorted table
// of labels for it, and uses the enumerator stored there as an index into the table of encodings.
// Many labels may share one enumerator, and each enumerator has one row, so the order of the
// enumerators and the order of the rows must stay the same. Everything is constant data, so there
// is nothing to set up before a call.
enum class E : uint8_t {
    Utf8,
    Ibm866,
    Iso8859_2,
    Iso8859_3,
    Iso8859_4,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    // Uses the same converter as Iso8859_8 but keeps its own name, so a caller can still tell the
    // label "logical" (this one) from "visual" (Iso8859_8): the bytes decode alike, but the order
    // of the Hebrew text differs.
    Iso8859_8I,
    // There are no enumerators for parts 9 and 11: the labels iso-8859-9 and iso-8859-11 lead to
    // Windows1254 and Windows874.
    Iso8859_10,
    Iso8859_13,
    Iso8859_14,
    Iso8859_15,
    Iso8859_16,
    Koi8R,
    Koi8U,
    Macintosh,
    Windows874,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Windows1257,
    Windows1258,
    MacCyrillic,
    // Separate from Gb18030 only by name; both rows give the GB18030 converter.
    Gbk,
    Gb18030,
    Big5,
    EucJp,
    Iso2022Jp,
    ShiftJis,
    EucKr,
    Utf16Be,
    // Labels that state no byte order, such as "utf-16", "ucs-2" and "unicode", come here too.
    Utf16Le,
    UserDefined,
    // From here on the four rows share the name "replacement", so only icuName tells them apart.
    Iso2022Kr,
    Hz,
    Iso2022Cn,
    // The size check below counts up to this enumerator. One added after it must take its place in
    // that check, or a missing row would go unnoticed and the lookup would index past the table.
    Iso2022CnExt
};

// By E.
constexpr WebEncoding kEncodings[] = {
    {"UTF-8", "UTF-8"},
    {"IBM866", "ibm-866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", ""},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "macintosh"},
    {"windows-874", "windows-874"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"GBK", "GB18030"},
    {"gb18030", "GB18030"},
    {"Big5", "Big5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "windows-31j"},
    {"EUC-KR", "windows-949"},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
    {"x-user-defined", ""},
    // The labels read as "replacement", each with its own converter.
    {"replacement", "ISO-2022-KR"},
    {"replacement", "HZ"},
    {"replacement", "ISO-2022-CN"},
    {"replacement", "ISO-2022-CN-EXT"},
};

// One row of the search table. Several rows may carry the same encoding, as "latin1" and "ascii"
// both do with Windows1252.
struct Label {
    // Must be written in lower case: the lookup lowers only the caller's text, so a row with a
    // capital letter would never match.
    std::string_view label;
    E encoding;
};

// Every label of the standard, lower case, in byte order.
constexpr Label kLabels[] = {
    {"866", E::Ibm866}, {"ansi_x3.4-1968", E::Windows1252}, {"arabic", E::Iso8859_6}, {"ascii", E::Windows1252},
    {"asmo-708", E::Iso8859_6}, {"big5", E::Big5}, {"big5-hkscs", E::Big5}, {"chinese", E::Gbk}, {"cn-big5", E::Big5},
    {"cp1250", E::Windows1250}, {"cp1251", E::Windows1251}, {"cp1252", E::Windows1252}, {"cp1253", E::Windows1253},
    {"cp1254", E::Windows1254}, {"cp1255", E::Windows1255}, {"cp1256", E::Windows1256}, {"cp1257", E::Windows1257},
    {"cp1258", E::Windows1258}, {"cp819", E::Windows1252}, {"cp866", E::Ibm866}, {"csbig5", E::Big5},
    {"cseuckr", E::EucKr}, {"cseucpkdfmtjapanese", E::EucJp}, {"csgb2312", E::Gbk}, {"csibm866", E::Ibm866},
    {"csiso2022jp", E::Iso2022Jp}, {"csiso2022kr", E::Iso2022Kr}, {"csiso58gb231280", E::Gbk},
    {"csiso88596e", E::Iso8859_6}, {"csiso88596i", E::Iso8859_6}, {"csiso88598e", E::Iso8859_8},
    {"csiso88598i", E::Iso8859_8I}, {"csisolatin1", E::Windows1252}, {"csisolatin2", E::Iso8859_2},
    {"csisolatin3", E::Iso8859_3}, {"csisolatin4", E::Iso8859_4}, {"csisolatin5", E::Windows1254},
    {"csisolatin6", E::Iso8859_10}, {"csisolatin9", E::Iso8859_15}, {"csisolatinarabic", E::Iso8859_6},
    {"csisolatincyrillic", E::Iso8859_5}, {"csisolatingreek", E::Iso8859_7}, {"csisolatinhebrew", E::Iso8859_8},
    {"cskoi8r", E::Koi8R}, {"csksc56011987", E::EucKr}, {"csmacintosh", E::Macintosh}, {"csshiftjis", E::ShiftJis},
    {"csunicode", E::Utf16Le}, {"cyrillic", E::Iso8859_5}, {"dos-874", E::Windows874}, {"ecma-114", E::Iso8859_6},
    {"ecma-118", E::Iso8859_7}, {"elot_928", E::Iso8859_7}, {"euc-jp", E::EucJp}, {"euc-kr", E::EucKr},
    {"gb18030", E::Gb18030}, {"gb2312", E::Gbk}, {"gb_2312", E::Gbk}, {"gb_2312-80", E::Gbk}, {"gbk", E::Gbk},
    {"greek", E::Iso8859_7}, {"greek8", E::Iso8859_7}, {"hebrew", E::Iso8859_8}, {"hz-gb-2312", E::Hz},
    {"ibm819", E::Windows1252}, {"ibm866", E::Ibm866}, {"iso-10646-ucs-2", E::Utf16Le}, {"iso-2022-cn", E::Iso2022Cn},
    {"iso-2022-cn-ext", E::Iso2022CnExt}, {"iso-2022-jp", E::Iso2022Jp}, {"iso-2022-kr", E::Iso2022Kr},
    {"iso-8859-1", E::Windows1252}, {"iso-8859-10", E::Iso8859_10}, {"iso-8859-11", E::Windows874},
    {"iso-8859-13", E::Iso8859_13}, {"iso-8859-14", E::Iso8859_14}, {"iso-8859-15", E::Iso8859_15},
    {"iso-8859-16", E::Iso8859_16}, {"iso-8859-2", E::Iso8859_2}, {"iso-8859-3", E::Iso8859_3},
    {"iso-8859-4", E::Iso8859_4}, {"iso-8859-5", E::Iso8859_5}, {"iso-8859-6", E::Iso8859_6},
    {"iso-8859-6-e", E::Iso8859_6}, {"iso-8859-6-i", E::Iso8859_6}, {"iso-8859-7", E::Iso8859_7},
    {"iso-8859-8", E::Iso8859_8}, {"iso-8859-8-e", E::Iso8859_8}, {"iso-8859-8-i", E::Iso8859_8I},
    {"iso-8859-9", E::Windows1254}, {"iso-ir-100", E::Windows1252}, {"iso-ir-101", E::Iso8859_2},
    {"iso-ir-109", E::Iso8859_3}, {"iso-ir-110", E::Iso8859_4}, {"iso-ir-126", E::Iso8859_7},
    {"iso-ir-127", E::Iso8859_6}, {"iso-ir-138", E::Iso8859_8}, {"iso-ir-144", E::Iso8859_5},
    {"iso-ir-148", E::Windows1254}, {"iso-ir-149", E::EucKr}, {"iso-ir-157", E::Iso8859_10}, {"iso-ir-58", E::Gbk},
    {"iso8859-1", E::Windows1252}, {"iso8859-10", E::Iso8859_10}, {"iso8859-11", E::Windows874},
    {"iso8859-13", E::Iso8859_13}, {"iso8859-14", E::Iso8859_14}, {"iso8859-15", E::Iso8859_15},
    {"iso8859-2", E::Iso8859_2}, {"iso8859-3", E::Iso8859_3}, {"iso8859-4", E::Iso8859_4},
    {"iso8859-5", E::Iso8859_5}, {"iso8859-6", E::Iso8859_6}, {"iso8859-7", E::Iso8859_7},
    {"iso8859-8", E::Iso8859_8}, {"iso8859-9", E::Windows1254}, {"iso88591", E::Windows1252},
    {"iso885910", E::Iso8859_10}, {"iso885911", E::Windows874}, {"iso885913", E::Iso8859_13},
    {"iso885914", E::Iso8859_14}, {"iso885915", E::Iso8859_15}, {"iso88592", E::Iso8859_2},
    {"iso88593", E::Iso8859_3}, {"iso88594", E::Iso8859_4}, {"iso88595", E::Iso8859_5}, {"iso88596", E::Iso8859_6},
    {"iso88597", E::Iso8859_7}, {"iso88598", E::Iso8859_8}, {"iso88599", E::Windows1254},
    {"iso_8859-1", E::Windows1252}, {"iso_8859-15", E::Iso8859_15}, {"iso_8859-1:1987", E::Windows1252},
    {"iso_8859-2", E::Iso8859_2}, {"iso_8859-2:1987", E::Iso8859_2}, {"iso_8859-3", E::Iso8859_3},
    {"iso_8859-3:1988", E::Iso8859_3}, {"iso_8859-4", E::Iso8859_4}, {"iso_8859-4:1988", E::Iso8859_4},
    {"iso_8859-5", E::Iso8859_5}, {"iso_8859-5:1988", E::Iso8859_5}, {"iso_8859-6", E::Iso8859_6},
    {"iso_8859-6:1987", E::Iso8859_6}, {"iso_8859-7", E::Iso8859_7}, {"iso_8859-7:1987", E::Iso8859_7},
    {"iso_8859-8", E::Iso8859_8}, {"iso_8859-8:1988", E::Iso8859_8}, {"iso_8859-9", E::Windows1254},
    {"iso_8859-9:1989", E::Windows1254}, {"koi", E::Koi8R}, {"koi8", E::Koi8R}, {"koi8-r", E::Koi8R},
    {"koi8-ru", E::Koi8U}, {"koi8-u", E::Koi8U}, {"koi8_r", E::Koi8R}, {"korean", E::EucKr},
    {"ks_c_5601-1987", E::EucKr}, {"ks_c_5601-1989", E::EucKr}, {"ksc5601", E::EucKr}, {"ksc_5601", E::EucKr},
    {"l1", E::Windows1252}, {"l2", E::Iso8859_2}, {"l3", E::Iso8859_3}, {"l4", E::Iso8859_4}, {"l5", E::Windows1254},
    {"l6", E::Iso8859_10}, {"l9", E::Iso8859_15}, {"latin1", E::Windows1252}, {"latin2", E::Iso8859_2},
    {"latin3", E::Iso8859_3}, {"latin4", E::Iso8859_4}, {"latin5", E::Windows1254}, {"latin6", E::Iso8859_10},
    {"logical", E::Iso8859_8I}, {"mac", E::Macintosh}, {"macintosh", E::Macintosh}, {"ms932", E::ShiftJis},
    {"ms_kanji", E::ShiftJis}, {"shift-jis", E::ShiftJis}, {"shift_jis", E::ShiftJis}, {"sjis", E::ShiftJis},
    {"sun_eu_greek", E::Iso8859_7}, {"tis-620", E::Windows874}, {"ucs-2", E::Utf16Le}, {"unicode", E::Utf16Le},
    {"unicode-1-1-utf-8", E::Utf8}, {"unicode11utf8", E::Utf8}, {"unicode20utf8", E::Utf8},
    {"unicodefeff", E::Utf16Le}, {"unicodefffe", E::Utf16Be}, {"us-ascii", E::Windows1252}, {"utf-16", E::Utf16Le},
    {"utf-16be", E::Utf16Be}, {"utf-16le", E::Utf16Le}, {"utf-8", E::Utf8}, {"utf8", E::Utf8},
    {"visual", E::Iso8859_8}, {"windows-1250", E::Windows1250}, {"windows-1251", E::Windows1251},
    {"windows-1252", E::Windows1252}, {"windows-1253", E::Windows1253}, {"windows-1254", E::Windows1254},
    {"windows-1255", E::Windows1255}, {"windows-1256", E::Windows1256}, {"windows-1257", E::Windows1257},
    {"windows-1258", E::Windows1258}, {"windows-31j", E::ShiftJis}, {"windows-874", E::Windows874},
    {"windows-949", E::EucKr}, {"x-cp1250", E::Windows1250}, {"x-cp1251", E::Windows1251},
    {"x-cp1252", E::Windows1252}, {"x-cp1253", E::Windows1253}, {"x-cp1254", E::Windows1254},
    {"x-cp1255", E::Windows1255}, {"x-cp1256", E::Windows1256}, {"x-cp1257", E::Windows1257},
    {"x-cp1258", E::Windows1258}, {"x-euc-jp", E::EucJp}, {"x-gbk", E::Gbk}, {"x-mac-cyrillic", E::MacCyrillic},
    {"x-mac-roman", E::Macintosh}, {"x-mac-ukrainian", E::MacCyrillic}, {"x-sjis", E::ShiftJis},
    {"x-unicode20utf8", E::Utf8}, {"x-user-defined", E::UserDefined}, {"x-x-big5", E::Big5},
};

// Byte order is not the order a reader may expect: '-' comes before the digits, ':' after them and
// '_' after that. So "iso_8859-15" stands before "iso_8859-1:1987", because '5' is less than ':'.
// A label put in the wrong place stops the build here instead of being missed by the search. Equal
// neighbours pass this check, and the search would then find the first of them.
static_assert(std::is_sorted(std::begin(kLabels), std::end(kLabels),
                             [](const Label &a, const Label &b) { return a.label < b.label; }),
              "the labels are found by binary search");
// Compares the number of rows only, 43 on both sides. Two rows in swapped order still compile and
// would give the wrong converter, so a new enumerator and its row must go in at the same position.
static_assert(std::size(kEncodings) == static_cast<size_t>(E::Iso2022CnExt) + 1, "one row per encoding");

// Of the quotes only the double one counts; a label in apostrophes keeps them and is not found.
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '"'; }

}  // namespace

// The result points into the constant table: the caller does not free it, and it stays valid for
// the whole run. Labels of one encoding give the same pointer. A result that is not null can still
// have an empty icuName, as for "iso-8859-16", so callers must check that before opening a
// converter.
const WebEncoding *LookUpEncodingLabel(std::string_view label) {
    label = TrimIf(label, IsTrimmed);
    // Measured after trimming, so padding does not count against the limit. The longest label now
    // has 19 characters; one of more than 32 would need a higher limit. The test also keeps the
    // copy below small, however long the input is.
    if (label.empty() || label.size() > 32) return nullptr;  // longer than any label
    const std::string lower = AsciiLower(label);
    // Finds the first label not less than the text, which need not be equal to it: "latin7" stops
    // at "logical", the row after "latin6".
    const Label *found = std::lower_bound(std::begin(kLabels), std::end(kLabels), lower,
                                          [](const Label &a, const std::string &b) { return a.label < b; });
    // The end must be tested first, since a text that sorts after the last label, such as "zzz",
    // leaves no row to read.
    if (found == std::end(kLabels) || found->label != lower) return nullptr;
    // For "Latin1" the row found holds Windows1252, whose value is 21, and row 21 of the encodings
    // is windows-1252.
    return &kEncodings[static_cast<size_t>(found->encoding)];
}

}  // namespace vs_text::hostkit::detail
