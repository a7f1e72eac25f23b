// The in-place line decoders (length-character lines, base64,
// quoted-printable, the MIME dispatcher) and the bounded comparison strcmpn,
// called directly on lines built by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_fixture.h"
#include "scan/decoders.h"

namespace {

using vstest::MakeLine;
using vstest::MakeScan;
using vstest::Table;
using vstest::TextOf;
using vs_text::LINE_DECODED;

// Takes integers so that a case can hold zero bytes and values above 127. A string built from a
// plain literal would stop at the first zero, and a hex escape could swallow the characters after
// it.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Consecutive byte values, narrowed to char one at a time. Range(200, 45) runs from 200 to 244, so
// the full-line cases stay below 256 and do not wrap.
std::string Range(int from, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(from + i));
    return s;
}

// ---- strcmpn ----------------------------------------------------------

struct CompareCase {
    const char *a;
    const char *b;
    uint16_t n;
    // Where both strings still have a byte, this is the difference of the first unequal pair taken
    // as unsigned: 0xE9 - 'a' is 233 - 97 = 136, where signed chars would give -120. If b ends
    // first its terminator counts as 0, so case 7 expects 'c' itself.
    int16_t expected;
};

class StrcmpnTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(StrcmpnTest, ComparesAtMostNBytesUpToTheEndOfA) {
    const CompareCase &c = GetParam();
    // The order of the arguments matters. The end of a stops the comparison as equal, while the
    // end of b does not, so swapping them would turn the 0 of case 6 into the nonzero result of
    // case 7.
    EXPECT_EQ(vs_text::strcmpn(c.a, c.b, c.n), c.expected);
}

// Cases 3 and 8 together fix the order of the checks: with n 0 an empty a against a non-empty b
// still gives -1, while a non-empty a gives 0. The test for an empty a therefore has to come
// before the limit n is applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrcmpnTest,
    ::testing::Values(CompareCase{"", "", 0, 0},          // 1: both empty
                      CompareCase{"", "x", 5, -1},        // 2: a empty, b not
                      CompareCase{"", "x", 0, -1},        // 3: ... even for n 0
                      CompareCase{"abc", "abd", 2, 0},    // 4: differ after n
                      CompareCase{"abc", "abd", 3, -1},   // 5: 'c' - 'd'
                      CompareCase{"ab", "abc", 3, 0},     // 6: a ends first: b begins with a
                      CompareCase{"abc", "ab", 3, 'c'},   // 7: b ends first
                      CompareCase{"abc", "xyz", 0, 0},    // 8: n 0 compares equal
                      CompareCase{"\xE9", "a", 1, 0xE9 - 'a'},  // 9: bytes are unsigned
                      CompareCase{"a", "\xE9", 1, 'a' - 0xE9},  // 10
                      CompareCase{"--b--", "--b-- tail", 5, 0}  // 11: delimiter at line start
                      ));

// ---- DecodeLine ---------------------------------------------------------

struct LengthLineCase {
    // Becomes the suffix of the test's name, so it must be unique in its list and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    Table table;
    // The first character is the count of decoded bytes, written in the same alphabet as the data;
    // the groups of four characters follow it.
    std::string line;
    std::string decoded;
};

class DecodeLineTest : public ::testing::TestWithParam<LengthLineCase> {};

TEST_P(DecodeLineTest, DecodesTheBytesTheLengthCharacterGives) {
    const LengthLineCase &c = GetParam();
    LineRecord line = MakeLine(c.line);
    // A const state is enough here: a length-character line is complete in itself and leaves
    // nothing for the next one, unlike base64, whose unfinished groups are kept in the scan state.
    const ScanState scan = MakeScan(c.table);
    EXPECT_TRUE(vs_text::DecodeLine(&line, &scan));
    EXPECT_EQ(TextOf(line), c.decoded);
    EXPECT_EQ(line.lineFlags, LINE_DECODED);
    // Two zero bytes must follow the decoded text and are not counted in len. As decoding shortens
    // the line in place, the decoder has to write them anew; otherwise old encoded characters
    // would stand there.
    EXPECT_EQ(line.text[line.len], 0);
    EXPECT_EQ(line.text[line.len + 1], 0);
}

// UuCat traced: '#' is 35 - 32 = 3 bytes, and "0V%T" has the values 16, 54, 5, 52. These join to
// 16*4 + 3 = 67 'C', 6*16 + 1 = 97 'a' and 1*64 + 52 = 116 't'. XxCat spells the same four values
// in the other alphabet. A full line starts with the character for 45, followed by 60 characters.
// In OutsideAlphabetIs63 the count is 1, and two values of 63 give 63*4 + 3 = 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeLineTest,
    ::testing::Values(
        LengthLineCase{"UuCat", Table::kUu, "#0V%T", "Cat"},
        LengthLineCase{"XxCat", Table::kXx, "1Eq3o", "Cat"},
        LengthLineCase{"UuFullLine", Table::kUu,
                       R"uu(M  $" P0%!@<("0H+# T.#Q 1$A,4%187&!D:&QP='A\@(2(C)"4F)R@I*BLL)uu",
                       Range(0, 45)},
        LengthLineCase{"UuFullLineHighBytes", Table::kUu,
                       R"uu(MR,G*R\S-SL_0T=+3U-76U]C9VMO<W=[?X.'BX^3EYN?HZ>KK[.WN[_#Q\O/T)uu",
                       Range(200, 45)},
        LengthLineCase{"XxFullLine", Table::kXx,
                       "h++20+kE3-UQ60Ec91+oC1l+F2VAI3FML4-YO4lkR5VwU6G6X70Ia7mUd8Wgg",
                       Range(0, 45)},
        LengthLineCase{"UuPartialGroup", Table::kUu, R"(,:&5L;&\L('=O<FQD)", "hello, world"},
        LengthLineCase{"XxPartialGroup", Table::kXx, "AO4JgP4wg65RjQalY", "hello, world"},
        // One byte, unpadded: the group's missing characters lie past the end.
        LengthLineCase{"UuOneByteUnpadded", Table::kUu, "!0P", "C"},
        LengthLineCase{"GraveAccentIsEmpty", Table::kUu, "`", ""},
        // Outside the alphabet decodes as 63: "!" then two such bytes.
        LengthLineCase{"OutsideAlphabetIs63", Table::kUu, "!aa", "\xFF"},
        LengthLineCase{"HighBytesAre63", Table::kUu, "!\x80\xFF", "\xFF"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DecodeLine, WithoutALoadedTableLeavesTheLine) {
    LineRecord line = MakeLine("#0V%T");
    const ScanState scan = MakeScan(Table::kNone);
    LineRecord before;
    // Copied with memcpy rather than by assignment, so that any padding bytes match too and the
    // memcmp below compares the whole record reliably.
    std::memcpy(&before, &line, sizeof line);
    EXPECT_FALSE(vs_text::DecodeLine(&line, &scan));
    EXPECT_EQ(std::memcmp(&line, &before, sizeof line), 0);
}

TEST(DecodeLine, EmptyLineGivesZero) {
    LineRecord line = MakeLine("");
    const ScanState scan = MakeScan(Table::kUu);
    // False although the table is loaded: the result tells whether the line carries decoded data,
    // and a refused line must not get the LINE_DECODED flag.
    EXPECT_FALSE(vs_text::DecodeLine(&line, &scan));
    EXPECT_EQ(line.len, 0);
    EXPECT_EQ(line.lineFlags, 0);
}

// A length character without a value (255) would ask for 255 bytes, four
// times the work area; such a line carries nothing.
TEST(DecodeLine, LengthCharacterWithoutValueCarriesNothing) {
    for (const std::string &text : {std::string("a") + std::string(60, '!'),   // 'a': 255 in uu
                                    std::string("\xE9") + std::string(84, '!'),  // no entry
                                    std::string("\x7F")}) {
        LineRecord line = MakeLine(text);
        const ScanState scan = MakeScan(Table::kUu);
        EXPECT_FALSE(vs_text::DecodeLine(&line, &scan)) << text;
        // Unlike the case without a table, where the record stays untouched, a bad count empties
        // the line, so a caller that goes on to use the text finds none of the encoded characters.
        EXPECT_EQ(line.len, 0);
        EXPECT_EQ(line.text[0], 0);
        EXPECT_EQ(line.lineFlags, 0);
    }
}

// A loaded table whose entry holds a value above 63 is no count either.
TEST(DecodeLine, TableValueAbove63IsNoCount) {
    LineRecord line = MakeLine("#0V%T");
    ScanState scan = MakeScan(Table::kUu);
    // '#' normally has the value 3. Using 200 instead of 255 shows that the limit is the range 0
    // to 63 and not just the one marker for bytes without a value.
    scan.decodeTable['#'] = 200;
    EXPECT_FALSE(vs_text::DecodeLine(&line, &scan));
    EXPECT_EQ(line.len, 0);
}

// ---- DecodeBase64 -------------------------------------------------------

std::string Base64(const std::string &bytes, bool pad = true) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to uint8_t keep bytes from 0x80 up from being sign-extended over their
        // neighbours. "Man" gives 0x4D616E, which splits into 19, 22, 5 and 46, that is "TWFu".
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // A rest of one byte gives two characters and a rest of two gives three, with the missing
        // low bits zero: "M" becomes 0x4D0000, values 19 and 16, so "TQ" and then "==" if padded.
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        if (rest == 2) out.push_back(kAlphabet[(v >> 6) & 63]);
        if (pad) out.append(rest == 2 ? "=" : "==");
    }
    return out;
}

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // 37 is odd, so the sequence 11, 48, 85 and so on passes through all 256 byte values before it
    // repeats. A group that is lost or shifted in a long line therefore shows up in the
    // comparison.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return s;
}

struct Base64Case {
    const char *name;
    std::string line;
    std::string decoded;
};

class DecodeBase64Test : public ::testing::TestWithParam<Base64Case> {};

// The line as the whole data: decoded, then the data ends.
TEST_P(DecodeBase64Test, DecodesTheWholeLine) {
    const Base64Case &c = GetParam();
    LineRecord line = MakeLine(c.line);
    ScanState scan = MakeScan(Table::kBase64, vs_text::ENC_BASE64);
    vs_text::DecodeBase64(&line, &scan);
    // Without the flush, unpadded ends would be missing: for "TWF" the decoder holds back three
    // values, and the flush turns them into "Ma". It appends to what the line already holds, as
    // Line1023 needs: 255 whole groups give 765 bytes and the flush the last two.
    vs_text::FlushBase64(&line, &scan);
    EXPECT_EQ(TextOf(line), c.decoded);
    // Nothing may stay behind, even when the rest is a single value. Its six bits are too few for
    // a byte, so it is dropped, as in OneCharGivesNothing.
    EXPECT_EQ(scan.base64Carry.pending, 0);
    EXPECT_EQ(line.lineFlags, LINE_DECODED);
    EXPECT_EQ(line.text[line.len], 0);
    EXPECT_EQ(line.text[line.len + 1], 0);
}

// Padding ends the work on its own line, so AfterPadIgnored gives just "Ma" and LeadingPad
// nothing. A byte outside the alphabet is skipped without taking a place in the group: in
// HighBytePassedOver the values 19, 22 and 46 move together and give 'M' and 6*16 + 11 = 107, 'k'.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBase64Test,
    ::testing::Values(Base64Case{"FullGroup", "TWFu", "Man"},
                      Base64Case{"OnePad", "TWE=", "Ma"},
                      Base64Case{"TwoPads", "TQ==", "M"},
                      Base64Case{"TwoGroups", "TWFuTWE=", "ManMa"},
                      Base64Case{"AfterPadIgnored", "TWE=TWFu", "Ma"},
                      Base64Case{"ThreeUnpadded", "TWF", "Ma"},
                      Base64Case{"TwoUnpadded", "TW", "M"},
                      Base64Case{"OneCharGivesNothing", "T", ""},
                      Base64Case{"LeadingPad", "=TWFu", ""},
                      Base64Case{"AllBytes", "6QD/EA==", Bytes({0xE9, 0x00, 0xFF, 0x10})},
                      // Characters outside the alphabet carry nothing.
                      Base64Case{"OutsideAlphabetPassedOver", "PGh0*bWw+Cg==", "<html>\n"},
                      Base64Case{"HighBytePassedOver", "TW\xC1u", "Mk"},
                      Base64Case{"BlanksInsideGroups", "T W\tF u", "Man"},
                      Base64Case{"OnlyHyphens", "--------", ""},
                      Base64Case{"Line1000", Base64(Pattern(750)), Pattern(750)},
                      Base64Case{"Line1022", Base64(Pattern(766), false),
                                 Pattern(766)},
                      Base64Case{"Line1023", Base64(Pattern(767), false), Pattern(767)},
                      Base64Case{"Line1024", Base64(Pattern(768)), Pattern(768)}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines that cut groups anywhere (the pieces of a long line, or lines of
// any length) decode to the bytes of the whole: an unfinished group waits
// for the next line, padding ends a group at once, and the end of the data
// gives what is left.
TEST(DecodeBase64, UnfinishedGroupWaitsForTheNextLine) {
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        // One entry longer than lines, because the flush has an entry of its own even where it
        // gives nothing.
        std::vector<std::string> decoded;  // by line; the last entry after the flush
    } cases[] = {
        {"three then one", {"TWF", "u"}, {"", "Man", ""}},
        {"two then two", {"TW", "Fu"}, {"", "Man", ""}},
        {"one across three lines", {"T", "W", "F", "uTWE="}, {"", "", "", "ManMa", ""}},
        {"padding ends the group", {"TWE=", "TWFu"}, {"Ma", "Man", ""}},
        {"left at the end", {"TWFuTW"}, {"Man", "M"}},
        {"one value left gives nothing", {"TWFuT"}, {"Man", ""}},
        {"a line outside the alphabet between", {"QUJD", "--------", "QUJD"}, {"ABC", "", "ABC", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made once per case and kept across its lines, since the carry in it is what joins them.
        // In "one across three lines" T, W and F wait there until 'u' completes "Man", and "TWE="
        // on the same line then adds "Ma". A new state for each line would lose them.
        ScanState scan = MakeScan(Table::kBase64, vs_text::ENC_BASE64);
        LineRecord line{};
        for (size_t i = 0; i < c.lines.size(); ++i) {
            line = MakeLine(c.lines[i]);
            vs_text::DecodeBase64(&line, &scan);
            EXPECT_EQ(TextOf(line), c.decoded[i]) << "line " << i;
        }
        line = MakeLine("");
        line.len = 0;
        // The flush works on an empty line here, so the text found afterwards comes from the carry
        // alone.
        vs_text::FlushBase64(&line, &scan);
        EXPECT_EQ(TextOf(line), c.decoded.back());
        EXPECT_EQ(scan.base64Carry.pending, 0);
    }
}

TEST(DecodeBase64, LongLineLengthsAreThoseOfTheEncoder) {
    // the test's own encoder gives the line lengths the cases rely on
    EXPECT_EQ(Base64(Pattern(750)).size(), 1000u);
    // 766 bytes are 255 groups and one byte over, 1020 + 2 characters; 767 leave two over, 1020 +
    // 3; 768 are 256 whole groups. If these sizes changed, the cases named after 1022 to 1024
    // would no longer test those lengths.
    EXPECT_EQ(Base64(Pattern(766), false).size(), 1022u);
    EXPECT_EQ(Base64(Pattern(767), false).size(), 1023u);
    EXPECT_EQ(Base64(Pattern(768)).size(), 1024u);
}

// ---- DecodeQuoted -------------------------------------------------------

struct QuotedCase {
    const char *name;
    std::string line;
    std::string decoded;
};

class DecodeQuotedTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(DecodeQuotedTest, DecodesHexEscapes) {
    const QuotedCase &c = GetParam();
    LineRecord line = MakeLine(c.line);
    // Takes no scan state: an escape is decoded only when it is whole within the line, and nothing
    // is carried over to the next.
    vs_text::DecodeQuoted(&line);
    EXPECT_EQ(TextOf(line), c.decoded);
    EXPECT_EQ(line.lineFlags, LINE_DECODED);
}

// An escape needs two digits from 0-9 and A-F. In "==41" the first '=' is followed by "=4" and
// stays, then "=41" becomes 'A'. An '=' as the very last byte is the soft break and leaves a zero
// byte that counts in the length. Line1024 is 341 + 227 + 3 + 453 characters, just the longest
// line that is decoded, and the escape takes two off it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeQuotedTest,
    ::testing::Values(QuotedCase{"Equals", "a=3Db", "a=b"},
                      QuotedCase{"HighByte", "caf=E9", "caf\xE9"},
                      QuotedCase{"LowerCaseHexStays", "a=3db", "a=3db"},
                      // A malformed '=' stays as it stands.
                      QuotedCase{"OneDigitAtEnd", "codcategoria=8", "codcategoria=8"},
                      QuotedCase{"OneDigitThenBlank", "=8 x", "=8 x"},
                      QuotedCase{"ControlBytesAreNoDigits", "=\x01\x02", "=\x01\x02"},
                      QuotedCase{"DoubleEqualsStays", "a==b", "a==b"},
                      QuotedCase{"SoftBreakIsOneZero", "soft=", Bytes({'s', 'o', 'f', 't', 0})},
                      QuotedCase{"NotHexStays", "=ZZ=G1", "=ZZ=G1"},
                      QuotedCase{"EqualsBeforeEscape", "==41", "=A"},
                      QuotedCase{"Plain", "no escapes", "no escapes"},
                      QuotedCase{"EscapesInARow", "=C3=A9=E2=82=AC", "\xC3\xA9\xE2\x82\xAC"},
                      // Runs of 15 to 17 bytes between escapes, and at both ends.
                      QuotedCase{"RunsAroundEscapes",
                                 std::string(15, 'a') + "=41" + std::string(16, 'b') + "=42" + std::string(17, 'c') +
                                     "=3D" + std::string(33, 'd'),
                                 std::string(15, 'a') + "A" + std::string(16, 'b') + "B" + std::string(17, 'c') + "=" +
                                     std::string(33, 'd')},
                      QuotedCase{"Empty", "", ""},
                      QuotedCase{"Line1024", std::string(341, 'a') + std::string(227, '=') + "=41" +
                                                 std::string(453, 'b'),
                                 std::string(341, 'a') + std::string(227, '=') + "A" +
                                     std::string(453, 'b')}),
    [](const auto &info) { return std::string(info.param.name); });

// The decoder reads on past the line's end into the rest of its text: what
// lies there neither ends a run ('=') nor lengthens one (text).
TEST(DecodeQuoted, BytesPastTheLineChangeNothing) {
    for (const uint8_t stale : {uint8_t{'='}, uint8_t{'b'}}) {
        for (size_t length = 0; length <= 40; ++length) {
            // With the escape in front, the run of text starts at offset 3 but belongs at offset
            // 1, so it has to be moved down within the same buffer; without it the run already
            // lies in place.
            for (const std::string &prefix : {std::string(), std::string("=41")}) {
                LineRecord line = MakeLine(prefix + std::string(length, 'a'));
                // Starts two bytes past the end to leave the line's closing zeros alone, and fills
                // the rest of the buffer. Lengths up to 40 put the end of the run on both sides of
                // 16 and of 32 bytes.
                std::memset(line.text + line.len + 2, stale, sizeof line.text - line.len - 2);
                vs_text::DecodeQuoted(&line);
                EXPECT_EQ(TextOf(line), (prefix.empty() ? "" : "A") + std::string(length, 'a'))
                    << "stale " << stale << ", " << prefix << " and " << length;
            }
        }
    }
}

TEST(DecodeQuoted, LineLongerThan1024IsLeftAlone) {
    // The last '=' and "41" form a valid escape, so a decoder that did run would change the record
    // and the memcmp would show it.
    LineRecord line = MakeLine(std::string(1022, '=') + "41");  // 1024 bytes: the limit
    ASSERT_EQ(line.len, 1024);
    line.len = 1025;  // one more than a decodable line
    LineRecord before;
    std::memcpy(&before, &line, sizeof line);
    vs_text::DecodeQuoted(&line);
    EXPECT_EQ(std::memcmp(&line, &before, sizeof line), 0);
}

// ---- DecodeMimeLine -----------------------------------------------------

TEST(DecodeMimeLine, DispatchesByEncoding) {
    // The same text stands under two encodings, "TWFu" for base64 and none, "caf=E9" for quoted
    // and unknown, so the results can differ only through the encoding and not through a guess
    // from the content.
    struct Case {
        uint16_t encoding;
        const char *text;
        std::string decoded;
    } cases[] = {{vs_text::ENC_BASE64, "TWFu", "Man"},
                 {vs_text::ENC_QUOTED, "caf=E9", "caf\xE9"},
                 {vs_text::ENC_MIME_UNKNOWN, "caf=E9", "caf=E9"},  // passed on as data
                 {vs_text::ENC_NONE, "TWFu", "TWFu"}};
    for (const Case &c : cases) {
        LineRecord line = MakeLine(c.text);
        // The base64 table is loaded whatever the encoding, and the state is new for each case so
        // that no carry passes between them.
        ScanState scan = MakeScan(Table::kBase64, c.encoding);
        EXPECT_TRUE(vs_text::DecodeMimeLine(&line, &scan)) << c.encoding;
        EXPECT_EQ(TextOf(line), c.decoded) << c.encoding;
        // Lines passed on unchanged are marked too, so the flag means that the line has been
        // through the dispatcher and is ready as data, not that its bytes were altered.
        EXPECT_EQ(line.lineFlags, LINE_DECODED) << c.encoding;
    }
}

TEST(DecodeMimeLine, WithoutALoadedTableLeavesTheLine) {
    LineRecord line = MakeLine("TWFu");
    ScanState scan = MakeScan(Table::kNone, vs_text::ENC_BASE64);
    LineRecord before;
    std::memcpy(&before, &line, sizeof line);
    // The encoding alone is not enough: with base64 chosen but no table loaded, the dispatcher has
    // to refuse before it touches the line.
    EXPECT_FALSE(vs_text::DecodeMimeLine(&line, &scan));
    EXPECT_EQ(std::memcmp(&line, &before, sizeof line), 0);
}

TEST(DecodeMimeLine, EmptyLineGivesZero) {
    LineRecord line = MakeLine("");
    ScanState scan = MakeScan(Table::kBase64, vs_text::ENC_BASE64);
    // The dispatcher turns down an empty line itself. Called directly, DecodeQuoted marks an empty
    // line as decoded, as its Empty case shows, so callers of the two see different results.
    EXPECT_FALSE(vs_text::DecodeMimeLine(&line, &scan));
    EXPECT_EQ(line.len, 0);
    EXPECT_EQ(line.lineFlags, 0);
}

// ---- the table value of a byte --------------------------------------------

TEST(TableValue, BytesFrom128HaveNoEntry) {
    const uint8_t *uu = vs_text::geninit::UudecodeTable();
    // The value is the byte less 32, which makes ' ' 0 and '_' 95 - 32 = 63. The grave accent, 96,
    // is a second spelling of 0, which is why a line of just that character decodes to nothing.
    EXPECT_EQ(vs_text::TableValue(uu, ' '), 0);
    EXPECT_EQ(vs_text::TableValue(uu, '_'), 63);
    EXPECT_EQ(vs_text::TableValue(uu, '`'), 0);
    EXPECT_EQ(vs_text::TableValue(uu, 0x7F), 255);
    // Past the uudecode slice lies the xxdecode one, where 0xC1 - 128 = 'A' has a value.
    EXPECT_EQ(vs_text::TableValue(uu, 0xC1), 255);
    // The lowest and highest bytes past the 128 entries of the slice: both must be answered by the
    // range check, without reading the table.
    EXPECT_EQ(vs_text::TableValue(uu, 0x80), 255);
    EXPECT_EQ(vs_text::TableValue(uu, 0xFF), 255);
}

}  // namespace
