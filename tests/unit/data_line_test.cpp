// The data-line test: which lines are data lines of uuencoded, xxencoded or
// table-encoded data, and the line lengths and alphabet test behind it.
#include <gtest/gtest.h>

#include <string>

#include "line_fixture.h"
#include "scan/data_lines.h"

namespace {

using vstest::MakeLine;
using vstest::MakeScan;
using vstest::Table;

// The full uuencoded and xxencoded lines of the bytes 0 to 44.
const std::string kUuFull = R"uu(M  $" P0%!@<("0H+# T.#Q 1$A,4%187&!D:&QP='A\@(2(C)"4F)R@I*BLL)uu";
// The h stands for 45 in the xxencode alphabet, as M does in uuencode, and 60 characters follow
// it.
const std::string kXxFull = "h++20+kE3-UQ60Ec91+oC1l+F2VAI3FML4-YO4lkR5VwU6G6X70Ia7mUd8Wgg";

// A table of the kind a table header defines: the grave accent 0, the
// characters 0x21 to 0x3F the values 1 to 31, 0x40 to 0x5F 32 to 63.
ScanState TableScan(uint16_t encoding) {
    // The scan starts without a table. The grave accent lies outside the loop's range and needs
    // its own entry; the loop then gives '!' 1, '#' 3 and 'M' 45, the lengths used in the cases
    // below.
    ScanState scan = MakeScan(Table::kNone, encoding);
    scan.decodeTable[0x60] = 0;
    for (int c = 0x21; c <= 0x5F; ++c) scan.decodeTable[c] = static_cast<uint8_t>(c - 0x20);
    // The flag makes the line test use this table in place of the standard ones.
    scan.scanFlags = vs_text::SCAN_TABLE_LOADED;
    return scan;
}

// An expected 0 means no data line, 2 uuencoded and 3 xxencoded; 4 and 5 are the two table
// encodings, 5 being the one whose lines carry one character more.
struct DataLineCase {
    const char *name;
    std::string line;
    int tableEncoding;  // 0: standard tables; else a loaded table and this encoding
    uint16_t expected;
};

class ValidUueDataTest : public ::testing::TestWithParam<DataLineCase> {};

TEST_P(ValidUueDataTest, GivesTheEncodingTheLineFits) {
    const DataLineCase &c = GetParam();
    const LineRecord line = MakeLine(c.line);
    // Encoding 0 in a case serves as the mark for no loaded table, so a case cannot ask for a
    // loaded table with encoding 0.
    const ScanState scan = c.tableEncoding == 0
                               ? MakeScan(Table::kNone)
                               : TableScan(static_cast<uint16_t>(c.tableEncoding));
    EXPECT_EQ(vs_text::ValidUueData(&line, &scan), c.expected);
}

// The first character gives the byte count, and the line's length must agree with it. In "#0V%T"
// the # means 3 bytes, so 4 characters follow. "1Eq3o" fails as uuencode, where 1 means 17 bytes,
// but in xxencode 1 means 3 and the line fits. One extra character is accepted after M but not
// after N or #. Literals such as "\xC1" "0V%T" are split so that the hex escape does not take in
// the 0.
INSTANTIATE_TEST_SUITE_P(
    StandardTables, ValidUueDataTest,
    ::testing::Values(
        DataLineCase{"UuFullLine", kUuFull, 0, 2},                           // 1: M + 60 characters
        DataLineCase{"UuFullLineOneMore", kUuFull + "A", 0, 2},              // 2: 62 characters
        DataLineCase{"NotMOneMore", "N" + kUuFull.substr(1) + "A", 0, 0},    // 3: 62, not M
        DataLineCase{"UuLastLine", "#0V%T", 0, 2},                           // 4: # and 4
        DataLineCase{"GraveAccentAlone", "`", 0, 2},                         // 5
        DataLineCase{"XxShortLine", "1Eq3o", 0, 3},                          // 6: lower case fits xx
        DataLineCase{"XxFullLine", kXxFull, 0, 3},                           // 7
        DataLineCase{"UuUnpadded", "!0P", 0, 2},                             // 8: 1 byte, 3 characters
        DataLineCase{"XxUnpadded", "-Eq", 0, 3},                             // 9
        DataLineCase{"LastCharacterNotLookedAt", "#0V%\x7F", 0, 2},          // 10
        DataLineCase{"OutsideAlphabetInside", "#0V\x7FT", 0, 0},             // 11
        DataLineCase{"HighByteInsideUu", "#0V\xC1T", 0, 0},                  // 12
        DataLineCase{"HighByteInsideXx", "1E\xC1\x33o", 0, 0},               // 13
        DataLineCase{"HighLengthCharacter", "\xC1" "0V%T", 0, 0},            // 14
        DataLineCase{"ControlLengthCharacter", "\x1F" "0V%T", 0, 0},         // 15
        DataLineCase{"DeleteLengthCharacter", "\x7F" "0V%T", 0, 0},          // 16
        DataLineCase{"LengthDoesNotFit", "#0V%TT", 0, 0},                    // 17
        DataLineCase{"EndLine", "end", 0, 0},                                // 18
        DataLineCase{"Empty", "", 0, 0}),                                    // 19
    [](const auto &info) { return std::string(info.param.name); });

// "#!!!!" has the exact length for 3 bytes and keeps encoding 4. With a sixth character it passes
// under encoding 5 and fails under 4, except after M, where a line of 62 characters turns 4 into
// 5. Once a table is loaded, a line that does not fit it is refused without a try of the standard
// alphabets.
INSTANTIATE_TEST_SUITE_P(
    LoadedTable, ValidUueDataTest,
    ::testing::Values(
        DataLineCase{"Padded", "#!!!!", 4, 4},                               // 20: '#' is 3
        DataLineCase{"PaddedOutsideAlphabet", "#!a!!", 4, 0},                // 21: no fallback
        DataLineCase{"HighByteInside", "#!\xC1!!", 4, 0},                    // 22
        DataLineCase{"OneMoreWithEncoding5", "#!!!!!", 5, 5},                // 23
        DataLineCase{"OneMoreWithEncoding4", "#!!!!!", 4, 0},                // 24
        DataLineCase{"OneMoreAfterM", "M" + std::string(61, '!'), 4, 5},     // 25: M is 45
        DataLineCase{"OneMoreOutsideAlphabet", "#!a!!!", 5, 0},              // 26
        DataLineCase{"Unpadded", "!!!", 4, 4},                               // 27: 1 byte
        DataLineCase{"NoValueSingleWithEncoding5", "a", 5, 5},               // 28: lengths 0
        DataLineCase{"NoValueSingleWithEncoding4", "a", 4, 0},               // 29
        DataLineCase{"StandardTablesNotTried", " ", 4, 0},                   // 30: ' ' not in table
        DataLineCase{"GraveAccent", "`", 4, 4}),                             // 31
    [](const auto &info) { return std::string(info.param.name); });

// The space has the value 0 in uuencode, so the line is a complete one of no bytes. The same line
// is refused in the loaded-table cases, whose table has no space.
TEST(ValidUueData, SpaceLineIsUuDataWithoutALoadedTable) {
    const LineRecord line = MakeLine(" ");
    const ScanState scan = MakeScan(Table::kNone);
    EXPECT_EQ(vs_text::ValidUueData(&line, &scan), 2);
}

struct CodedLenCase {
    uint16_t count, padded, expected;
};

// Padded lengths are 1 plus 4 for each group of 3 bytes begun: 4 bytes give 1 + 8 = 9. Unpadded
// ones are 1 plus the bits divided by 6, rounded up: 2 bytes have 16 bits and give 1 + 3 = 4. The
// largest length given is 88; 64 padded or 66 unpadded would need 89 and give 0. Among the
// wrapping counts, 49152 padded would need 65537 characters, which is 1 in 16 bits.
TEST(CalcCodedLen, LengthCharacterAndGroupsOrBits) {
    const CodedLenCase cases[] = {
        {0, 1, 1},     {1, 1, 5},    {3, 1, 5},    {4, 1, 9},   {45, 1, 61},
        {63, 1, 85},   {64, 1, 0},   {0, 0, 1},    {1, 0, 3},   {2, 0, 4},
        {3, 0, 5},     {45, 0, 61},  {63, 0, 85},  {65, 0, 88}, {66, 0, 0},
        {255, 1, 0},   {255, 0, 0},
        // Counts whose lengths would wrap in 16 bits to small values.
        {16384, 0, 0}, {49152, 1, 0}, {65535, 0, 0}, {65535, 1, 0},
    };
    for (const CodedLenCase &c : cases) {
        EXPECT_EQ(vs_text::CalcCodedLen(c.count, c.padded), c.expected)
            << "count " << c.count << " padded " << c.padded;
    }
}

// The last character is skipped, so "Ma" passes and "aM" does not, a being outside the uuencode
// alphabet. The high bytes guard the table lookup: 0xC1 with its top bit dropped is 'A', a valid
// character, so a lookup that masked the byte would wrongly accept it.
TEST(ValidateData, EveryCharacterButTheLastInTheAlphabet) {
    const uint8_t *uu = vs_text::geninit::UudecodeTable();
    const struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"", true}, {"\xFF", true}, {"a", true},  // 0 or 1 characters pass
        {"Ma", true},                              // last not looked at
        {"aM", false},                             // first is
        {"M\x80M", false}, {"M\xFFM", false}, {"M\xC1M", false},
        {kUuFull, true},
    };
    for (const auto &c : cases) {
        const LineRecord line = MakeLine(c.text);
        EXPECT_EQ(vs_text::ValidateData(&line, uu), c.expected) << c.text;
    }
}

}  // namespace
