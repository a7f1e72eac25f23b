/*
 * encoding_labels_test.cpp - the Encoding Standard's label table against
 * python3-webencodings' copy of it (older: the labels added since are
 * listed here), and the converters chosen for the single-byte encodings
 * against Python's codecs of the same encodings, byte by byte.
 */
#include "encoding_labels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ascii_case.h"
#include "part_charset.h"
#include "python_table.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::detail::AsciiLower;
using vs_text::hostkit::detail::LookUpEncodingLabel;
using vs_text::hostkit::detail::PartDecoder;
using vs_text::hostkit::detail::WebEncoding;

// A label the table lacks gives a null pointer, turned here into "(none)", so that the tests
// compare plain strings and a failure shows which label was not found.
std::string NameOf(std::string_view label) {
    const WebEncoding *encoding = LookUpEncodingLabel(label);
    return encoding ? std::string(encoding->name) : "(none)";
}

TEST(EncodingLabels, EveryLabelAsTheStandardReadsIt) {
    // Where the standard changed after webencodings' copy was made.
    const std::map<std::string, std::string> changed = {
        {"csiso2022kr", "replacement"}, {"iso-2022-kr", "replacement"}, {"hz-gb-2312", "replacement"},
    };
    // Counts the rows whose expected name came from the map above. Were one of its labels not
    // among the rows, its entry would go untested, and the comparison after the loop would show
    // it.
    size_t changedSeen = 0;
    for (const PythonRow &row : ReadPythonTable("encoding_labels.tsv")) {
        ASSERT_EQ(row.size(), 2u);
        auto change = changed.find(row[0].text);
        std::string expected = change != changed.end() ? change->second : row[1].text;
        changedSeen += change != changed.end();
        // Only the name looked up is lowered, so the table and the map above must hold lower-case
        // names: Shift_JIS is compared as shift_jis. The labels added below are compared with
        // their case kept.
        EXPECT_EQ(AsciiLower(NameOf(row[0].text)), expected) << row[0].text;
    }
    EXPECT_EQ(changedSeen, changed.size());
    // Labels added since.
    const std::map<std::string, std::string> added = {
        {"unicode11utf8", "UTF-8"},     {"unicode20utf8", "UTF-8"},     {"x-unicode20utf8", "UTF-8"},
        {"csunicode", "UTF-16LE"},      {"iso-10646-ucs-2", "UTF-16LE"}, {"ucs-2", "UTF-16LE"},
        {"unicode", "UTF-16LE"},        {"unicodefeff", "UTF-16LE"},    {"unicodefffe", "UTF-16BE"},
        {"koi8-ru", "KOI8-U"},          {"ms932", "Shift_JIS"},         {"iso-2022-cn", "replacement"},
        {"iso-2022-cn-ext", "replacement"},
    };
    for (const auto &[label, name] : added) EXPECT_EQ(NameOf(label), name) << label;
}

// Blanks and quotes are dropped at the ends only: "windows-1252 x" names nothing. The whole label
// must match, so one character more (iso-8859-1x) or less (iso-8859-) finds nothing either.
TEST(EncodingLabels, LabelsAreTrimmedAndAnyCase) {
    const std::pair<const char *, const char *> cases[] = {
        {"iso-8859-1", "windows-1252"}, {" ISO-8859-1\t", "windows-1252"}, {"\"Us-Ascii\"", "windows-1252"},
        {"GB2312", "GBK"},              {"ks_c_5601-1987", "EUC-KR"},      {"utf-16", "UTF-16LE"},
        {"x-mac-ukrainian", "x-mac-cyrillic"},
        {"", "(none)"},                 {"utf-7", "(none)"},               {"unknown-8bit", "(none)"},
        {"iso-8859-1x", "(none)"},      {"iso-8859-", "(none)"},           {"windows-1252 x", "(none)"},
    };
    for (const auto &[label, name] : cases) EXPECT_EQ(NameOf(label), name) << label;
}

// These encodings carry the name "replacement", yet their icuName is a real converter, so the text
// is read rather than given up as U+FFFD.
TEST(EncodingLabels, ReplacementLabelsReadWithTheirOwnConverter) {
    const std::pair<const char *, const char *> cases[] = {
        {"iso-2022-kr", "ISO-2022-KR"}, {"csiso2022kr", "ISO-2022-KR"}, {"hz-gb-2312", "HZ"},
        {"iso-2022-cn", "ISO-2022-CN"}, {"iso-2022-cn-ext", "ISO-2022-CN-EXT"},
    };
    for (const auto &[label, icu] : cases) EXPECT_EQ(LookUpEncodingLabel(label)->icuName, icu) << label;
    std::string text;
    auto decoder = PartDecoder::Open("ISO-2022-KR");
    ASSERT_TRUE(decoder);
    // The escape designates the Korean set, 0E shifts into it and 0F back out. The pairs are the
    // EUC-KR codes without their high bits: C7 D1 becomes 47 51, B1 B9 becomes 31 39.
    decoder->put("\x1B$)C\x0E\x47\x51\x31\x39\x0F", text);  // "한국" in ISO-2022-KR
    decoder->finish(text);
    EXPECT_EQ(text, "한국");
}

// Opens a new decoder at each call, so no shift state passes from one case to the next. A
// converter that does not open gives a text with its name, which then shows in the failed
// comparison.
std::string Decode(std::string_view icuName, std::string_view bytes) {
    std::string text;
    std::unique_ptr<PartDecoder> decoder = PartDecoder::Open(std::string(icuName));
    if (!decoder) return "(no converter " + std::string(icuName) + ")";
    decoder->put(bytes, text);
    decoder->finish(text);
    return text;
}

TEST(EncodingLabels, MultibyteConvertersDecodeTheirText) {
    struct Case {
        const char *label, *bytes, *text;
    };
    // The HZ and ISO-2022-CN rows hold the characters of the gb2312 row as 7-bit pairs: C4 E3
    // becomes 44 63, between ~{ and ~} or between 0E and 0F.
    const Case cases[] = {
        {"gb2312", "\xC4\xE3\xBA\xC3", "你好"},
        {"gbk", "\x81\x40", "丂"},                              // beyond GB 2312
        {"gb18030", "\x81\x30\x81\x30", "\xC2\x80"},            // a four-byte sequence: U+0080
        {"big5", "\xA4\xA4\xA4\xE5", "中文"},
        {"big5-hkscs", "\x87\x40", "䏰"},                       // a character of HKSCS
        {"euc-jp", "\xC6\xFC\xCB\xDC", "日本"},
        {"shift_jis", "\x93\xFA\x96\x7B", "日本"},
        {"windows-31j", "\x87\x40", "①"},                      // a Microsoft extension
        {"iso-2022-jp", "\x1B$B\x46\x7C\x4B\x5C\x1B(B", "日本"},
        {"euc-kr", "\xC7\xD1\xB1\xB9", "한국"},
        {"ks_c_5601-1987", "\x81\x41", "갂"},                   // beyond KS X 1001: windows-949
        {"utf-16", "a\0", "a"},
        {"utf-16be", "\0a", "a"},
        {"hz-gb-2312", "~{\x44\x63\x3A\x43~}", "你好"},
        {"iso-2022-cn", "\x1B$)A\x0E\x44\x63\x3A\x43\x0F", "你好"},
    };
    for (const Case &c : cases) {
        const WebEncoding *encoding = LookUpEncodingLabel(c.label);
        ASSERT_NE(encoding, nullptr) << c.label;
        std::string_view bytes = c.bytes;
        // A view made from a C string stops at the first zero byte: "\0a" would be empty and "a\0"
        // one byte long. Both UTF-16 cases are one unit, hence the fixed length of 2.
        if (std::string_view(c.label).starts_with("utf-16")) bytes = std::string_view(c.bytes, 2);
        EXPECT_EQ(Decode(encoding->icuName, bytes), c.text) << c.label;
    }
}

// The characters of the bytes 0x80 to 0xFF through a converter, one by one.
std::vector<std::string> HighHalf(const std::string &icuName) {
    // Element i belongs to byte 0x80 + i. One decoder serves all the bytes, with a finish after
    // each so that every byte stands as an input of its own. Without a converter the vector stays
    // empty, and the caller's size check stops before indexing it.
    std::vector<std::string> chars;
    std::unique_ptr<PartDecoder> decoder = PartDecoder::Open(icuName);
    EXPECT_TRUE(decoder) << icuName;
    if (!decoder) return chars;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        std::string text;
        decoder->put(std::string(1, static_cast<char>(byte)), text);
        decoder->finish(text);
        chars.push_back(text);
    }
    return chars;
}

TEST(EncodingLabels, SingleByteConvertersDecodeAsPythonsCodecs) {
    const std::set<std::string> noConverter = {"iso-8859-16"};
    for (const PythonRow &row : ReadPythonTable("single_byte_sets.tsv")) {
        // The encoding's name, then one field for each byte from 0x80 to 0xFF: 1 + 128. Byte 0xE9
        // has i = 105 and so is field 106.
        ASSERT_EQ(row.size(), 129u) << row[0].text;
        const WebEncoding *encoding = LookUpEncodingLabel(row[0].text);
        ASSERT_NE(encoding, nullptr) << row[0].text;
        // An empty icuName marks an encoding that is listed but has no converter. Only the names
        // in noConverter may be so; any other fails here instead of being passed over.
        if (encoding->icuName.empty()) {
            EXPECT_TRUE(noConverter.count(row[0].text)) << row[0].text;
            continue;
        }
        std::vector<std::string> ours = HighHalf(std::string(encoding->icuName));
        ASSERT_EQ(ours.size(), 128u);
        for (size_t i = 0; i < 128; ++i) {
            if (row[i + 1].kind == PythonField::Kind::None) continue;  // Python's codec has no character
            EXPECT_EQ(ours[i], row[i + 1].text) << row[0].text << " byte " << std::hex << (0x80 + i);
        }
    }
}

}  // namespace
}  // namespace hostkit_test
