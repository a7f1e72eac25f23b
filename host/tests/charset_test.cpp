/*
 * charset_test.cpp - CharSetDecoder: codes of each kind of character set to
 * UTF-8, with the characters expected taken from the sets' published tables;
 * surrogate pairs, the ISO-2022-JP escape state, SI 960, and U+FFFD for
 * everything that does not convert.
 */
#include "vs_text/hostkit/charset.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <string>
#include <vector>

#include "vs_text/vs_text_api.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::CharSetDecoder;
using vs_text::hostkit::CharSetKind;
using vs_text::hostkit::DescribeCharSet;

const char kFffd[] = "\xEF\xBF\xBD";

std::string Decode(uint32_t charSet, const std::vector<uint32_t> &codes) {
    CharSetDecoder decoder(charSet);
    std::string out;
    for (uint32_t code : codes) decoder.put(code, out);
    decoder.finish(out);
    return out;
}

struct Case {
    const char *label;
    uint32_t charSet;
    std::vector<uint32_t> codes;
    std::string expected;
};

const Case kCases[] = {
    {"windows-1252", VW_CS_WIN1252, {'c', 0xE9, 0x80, 0x93, 0x94}, "cé€“”"},
    {"windows-1252 unassigned", VW_CS_WIN1252, {0x81, 'x'}, std::string(kFffd) + "x"},
    {"IBM437", VW_CS_IBM437, {0x82, 0xE1, 0xC9}, "éß╔"},
    {"Mac Roman", VW_CS_MAC_ROMAN, {0x8E, 0xAA}, "é™"},
    {"KOI8-R", VW_CS_KOI8R, {0xF0, 0xD2}, "Пр"},
    {"ISO-8859-2", VW_CS_ISO8859_2, {0xB1, 0xBF}, "ąż"},
    {"windows-1250", VW_CS_WIN1250, {0xB9, 0x9C}, "ąś"},
    {"windows-1251", VW_CS_WIN1251, {0xCF, 0xB9}, "П№"},
    {"windows-1255", VW_CS_WIN1255, {0xF9, 0xA4}, "ש₪"},
    {"windows-1256", VW_CS_WIN1256, {0xC7, 0xE3}, "ام"},
    {"US-ASCII", VW_CS_US_ASCII, {'a', 0xE9}, std::string("a") + kFffd},
    {"SI 960", VW_CS_SI960, {0x60, 0x6C, 0x7A, 'A', '1'}, "אלתA1"},
    {"SI 960 is 7-bit", VW_CS_SI960, {0xE9}, kFffd},
    {"Shift-JIS pairs and single bytes", VW_CS_SJIS, {0x93FA, 0x82A0, 0xB1, 'A'}, "日あｱA"},
    {"Shift-JIS lone lead byte", VW_CS_SJIS, {0x82, 'A'}, std::string(kFffd) + "A"},
    {"GBK", VW_CS_GBK, {0xD6D0, 0xCEC4}, "中文"},
    {"code page 949", VW_CS_KOREAN, {0xC7D1}, "한"},
    {"Big 5", VW_CS_BIG5, {0xA4A4, 0xA440}, "中一"},
    {"EBCDIC 37", VW_CS_EBCDIC37, {0xC1, 0x4A, 0x81}, "A¢a"},
    {"EBCDIC 273", VW_CS_EBCDIC273, {0x4A, 0xA1}, "Äß"},
    {"EBCDIC 1026", VW_CS_EBCDIC1026, {0x5B, 0x79}, "İı"},
    {"UTF-16 with a surrogate pair", VW_CS_UNICODE, {'A', 0xD83D, 0xDE00, 0x20AC}, "A😀€"},
    {"UTF-16 lone high surrogate", VW_CS_UNICODE, {0xD83D, 'B'}, std::string(kFffd) + "B"},
    {"UTF-16 lone low surrogate", VW_CS_UNICODE, {0xDE00, 'B'}, std::string(kFffd) + "B"},
    {"UTF-16 high surrogate at the end", VW_CS_UNICODE, {'B', 0xD83D}, std::string("B") + kFffd},
    {"ISO-2022-JP", VW_CS_ISO2022JP, {0x1B, '$', 'B', 0x46, 0x7C, 0x1B, '(', 'B', 'A'}, "日A"},
    {"ISO-2022-JP 8-bit byte", VW_CS_ISO2022JP, {0xE9, 'A'}, std::string(kFffd) + "A"},
    {"an unknown set is ASCII", 0x3FFF0000u, {'a', 0xE9}, std::string("a") + kFffd},
    {"code 0 is never a character", VW_CS_WIN1252, {0, 'a'}, std::string(kFffd) + "a"},
    {"a wide code in a single-byte set", VW_CS_WIN1252, {0x4141}, kFffd},
    {"only the low 16 bits count", VW_CS_WIN1252, {0x100E9}, "é"},
};

class Decoding : public testing::TestWithParam<Case> {};

TEST_P(Decoding, GivesThePublishedCharacters) {
    const Case &c = GetParam();
    EXPECT_EQ(Decode(c.charSet, c.codes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CharSets, Decoding, testing::ValuesIn(kCases), [](const auto &info) {
    std::string name;
    for (char ch : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// Each line of ISO-2022-JP starts in ASCII: the escape that closes one line
// and the one that opens the next are not adjacent, an unclosed double-byte
// run ends with its line, and a tab keeps the state of its line.
struct Iso2022Lines {
    const char *label;
    std::vector<std::string> lines;  // the codes of each line, as bytes
    std::string text;
};

const Iso2022Lines kIso2022Cases[] = {
    {"escapes closing and opening lines", {"\x1b$B%U%)\x1b(B", "\x1b$B%*!<\x1b(B"}, "フォ\nオー\n"},
    {"ASCII line between kanji lines", {"\x1b$BF|\x1b(B", "plain", "\x1b$BK\\\x1b(B"}, "日\nplain\n本\n"},
    {"line ending inside a double-byte run", {"\x1b$BF|", "AB"}, "日\nAB\n"},
    {"line ending after a lone byte of a pair", {"\x1b$BF|K", "AB"}, "日\xEF\xBF\xBD\nAB\n"},
    {"line ending inside an escape", {"A\x1b$", "B"}, "A\xEF\xBF\xBD\nB\n"},
    {"half-width katakana", {"\x1b(I1\x1b(B", "\x1b(I2\x1b(B"}, "ｱ\nｲ\n"},
    {"tab inside a double-byte run", {"\x1b$BF|\tK\\\x1b(B"}, "日\t本\n"},
};

class Iso2022LineEnds : public testing::TestWithParam<Iso2022Lines> {};

TEST_P(Iso2022LineEnds, StartEachLineInAscii) {
    CharSetDecoder decoder(VW_CS_ISO2022JP);
    std::string out;
    for (const std::string &line : GetParam().lines) {
        for (char c : line) {
            if (c == '\t') {
                decoder.endRun(out);
                out += '\t';
            } else {
                decoder.put(static_cast<unsigned char>(c), out);
            }
        }
        decoder.endLine(out);
        out += '\n';
    }
    decoder.finish(out);
    EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Iso2022, Iso2022LineEnds, testing::ValuesIn(kIso2022Cases), [](const auto &info) {
    std::string name;
    for (char ch : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(Decoder, EndsAHalfPairAtALineEnd) {
    CharSetDecoder decoder(VW_CS_UNICODE);
    std::string out;
    decoder.put(0xD83D, out);
    decoder.endLine(out);
    decoder.put(0xDE00, out);
    EXPECT_EQ(out, std::string(kFffd) + kFffd);
}

// The inline forms the document's direct routines use, against ICU's own
// UTF-16 to UTF-8: every unit but 0 and the surrogates gives its UTF-8
// bytes; those two give null (the general put's cases).
TEST(Decoder, UnitFormGivesIcusUtf8ForEveryUnit) {
    CharSetDecoder decoder(VW_CS_UNICODE);
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        char out[CharSetDecoder::kMaxBytesPerCode];
        const char *end = decoder.tryPutUnit(u, out);
        if (u == 0 || U16_IS_SURROGATE(u)) {
            ASSERT_EQ(end, nullptr) << std::hex << u;
            continue;
        }
        ASSERT_NE(end, nullptr) << std::hex << u;
        const UChar unit = static_cast<UChar>(u);
        char expected[4];
        int32_t length = 0;
        UErrorCode err = U_ZERO_ERROR;
        u_strToUTF8(expected, sizeof expected, &length, &unit, 1, &err);
        ASSERT_TRUE(U_SUCCESS(err));
        ASSERT_EQ(std::string(out, static_cast<size_t>(end - out)), std::string(expected, static_cast<size_t>(length))) << std::hex << u;
    }
}

// The pair form serves the single bytes of a double-byte set from the same
// table as the pairs: each byte as the single-byte form gives it.
TEST(Decoder, PairFormGivesEverySingleByte) {
    for (uint32_t charSet : {VW_CS_SJIS, VW_CS_GBK, VW_CS_KOREAN, VW_CS_BIG5}) {
        CharSetDecoder decoder(charSet);
        for (uint32_t b = 0; b <= 0xFF; ++b) {
            char pair[CharSetDecoder::kMaxBytesPerCode], single[CharSetDecoder::kMaxBytesPerCode];
            const char *pairEnd = decoder.tryPutPair(b, pair);
            ASSERT_NE(pairEnd, nullptr) << std::hex << charSet << " " << b;
            EXPECT_EQ(std::string(pair, static_cast<size_t>(pairEnd - pair)),
                      std::string(single, static_cast<size_t>(decoder.putByte(b, single) - single)))
                << std::hex << charSet << " " << b;
        }
    }
}

// Whatever codes arrive, the output is valid UTF-8 and nothing breaks.
TEST(Decoder, EveryCodeOfEverySetGivesValidUtf8) {
    for (uint32_t charSet : {VW_CS_WIN1252, VW_CS_SJIS, VW_CS_GBK, VW_CS_KOREAN, VW_CS_BIG5, VW_CS_UNICODE,
                             VW_CS_ISO2022JP, VW_CS_SI960, VW_CS_EBCDIC870, VW_CS_UNKNOWN}) {
        CharSetDecoder decoder(charSet);
        std::string out;
        for (uint32_t code = 0; code <= 0xFFFF; ++code) decoder.put(code, out);
        decoder.finish(out);
        for (size_t i = 0; i < out.size();) {
            auto b = static_cast<unsigned char>(out[i]);
            size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            ASSERT_TRUE(b < 0x80 || (b >= 0xC2 && b <= 0xF4)) << std::hex << charSet << " at " << i;
            ASSERT_LE(i + len, out.size());
            for (size_t k = 1; k < len; ++k) ASSERT_EQ(static_cast<unsigned char>(out[i + k]) & 0xC0, 0x80);
            i += len;
        }
    }
}

TEST(Description, NamesKnownAndDerivedSets) {
    EXPECT_EQ(DescribeCharSet(VW_CS_WIN1252).name, "windows-1252");
    EXPECT_EQ(DescribeCharSet(VW_CS_SJIS).kind, CharSetKind::DoubleByte);
    EXPECT_EQ(DescribeCharSet(VW_CS_UNICODE).kind, CharSetKind::Utf16);
    EXPECT_EQ(DescribeCharSet(VW_CS_EBCDIC500).name, "EBCDIC 500");
    EXPECT_EQ(DescribeCharSet(VW_CS_EBCDIC500).icuName, "ibm-500");
    EXPECT_EQ(DescribeCharSet(0x13520000u).name, "code page 850");  // derived from the number
    EXPECT_EQ(DescribeCharSet(0x13520000u).icuName, "ibm-850");
    EXPECT_EQ(DescribeCharSet(0x14EA0000u).name, "windows-1258");
    EXPECT_EQ(DescribeCharSet(0x3FFF0000u).kind, CharSetKind::Unknown);
    EXPECT_EQ(DescribeCharSet(0x3FFF0000u).name, "unknown (0x3FFF0000)");
    // A derived code page decodes too: 850 0x82 is é.
    EXPECT_EQ(Decode(0x13520000u, {0x82}), "é");
}

}  // namespace
}  // namespace hostkit_test
