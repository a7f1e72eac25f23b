/*
 * reading_judge_test.cpp - the oddities the judge counts in a reading, each
 * shown by a reading that has it (a text read in the wrong set) beside one
 * that has none, and the decoding of a file's first part that may end
 * inside a character.
 */
#include "reading_judge.h"

#include <gtest/gtest.h>

#include <string>

namespace hostkit_test {
namespace {

using vs_text::hostkit::DecodeWith;
using vs_text::hostkit::JudgeReading;
using vs_text::hostkit::Verdict;

struct JudgeCase {
    const char *label;
    const char *set;
    std::string bytes;
    // The counts expected: controls, symbols inside words, letters outside
    // the main alphabet, mixed words, accented words, inner capitals,
    // capitals beyond the small letters.
    size_t counts[7];
    size_t symbols = 0;  // symbols beyond ASCII, in words or not
};

const JudgeCase kCases[] = {
    {"right_set", "windows-1252", "Gr\xFC\xDF" "e aus K\xF6ln, na\xEFve caf\xE9.", {0, 0, 0, 0, 0, 0, 0}},
    {"undefined_byte", "windows-1252", "caf\x81 ok", {1, 0, 0, 0, 0, 0, 0}},
    {"mac_roman_as_1252", "windows-1252", "caf\x8E cr\x8Fme", {1, 1, 0, 0, 0, 1, 0}},
    {"quote_inside_a_word", "windows-1252", "p\x84iv\x84", {0, 1, 0, 0, 0, 0, 0}},  // the last ends it
    {"latin_as_cyrillic", "windows-1251", "Gr\xFC\xDF" "e aus K\xF6ln", {0, 0, 3, 2, 0, 1, 0}},
    {"cyrillic_as_latin", "windows-1252", "\xEF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0", {0, 0, 0, 0, 2, 0, 0}},
    {"koi8r_as_1251", "windows-1251", "\xD0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2", {0, 0, 0, 0, 0, 0, 9}},
    {"national_ascii_letters", "US-ASCII", "Gr}~e a{b", {0, 2, 0, 0, 0, 0, 0}},
    {"foreign_word_in_its_own_alphabet", "windows-1251", "\xF4\xE0\xE9\xEB GTK \xEE\xF2\xEA\xF0\xFB\xF2", {0, 0, 3, 0, 0, 0, 0}},
    {"si960_hebrew", vs_text::hostkit::kSi960Name, "yluM `xu", {0, 0, 1, 1, 0, 0, 1}},
    {"koi8r_as_ibm437", "ibm-437", "\xD0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2", {0, 0, 0, 0, 0, 0, 0}, 9},
    {"a_sign_in_prose", "windows-1252", "20 \xB0" "C warm", {0, 0, 0, 0, 0, 0, 0}, 1},
    // UTF-8 read as Latin-1 once and saved again: Ã­ Ã³ Â° are í ó °; the
    // same bytes in ISO-8859-2 are capitals and a soft hyphen inside words.
    {"utf8_misread_once", "windows-1252", "dif\xC3\xAD" "cil funci\xC3\xB3n 20\xC2\xB0" "C", {0, 0, 0, 0, 0, 0, 0}, 1},
    // A currency sign right before a word and a spacing accent standing
    // alone are another set's quote marks: „tere“ in ISO-8859-13.  The
    // pound before an amount is a sign in its place.
    {"quotes_as_currency_and_accent", "windows-1252", "\xA5tere\xB4 maksab 5 \xA3.", {0, 0, 0, 0, 0, 0, 0}, 2},
    {"quotes_in_their_set", "ISO-8859-13", "\xA5tere\xB4 maksab 5 \xA3.", {0, 0, 0, 0, 0, 0, 0}, 0},
    {"utf8_misread_once_as_latin2", "ISO-8859-2", "dif\xC3\xAD" "cil funci\xC3\xB3n", {0, 1, 0, 0, 0, 2, 0}},
};

class Judge : public testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, CountsTheOdditiesOfAReading) {
    const JudgeCase &c = GetParam();
    Verdict v = JudgeReading(DecodeWith(c.set, c.bytes, false));
    size_t got[7] = {v.controls, v.symbolsInWords, v.foreignLetters, v.mixedWords,
                     v.accentedWords, v.innerCapitals, v.extraCapitals};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.counts[i]) << "count " << i;
    EXPECT_EQ(v.symbols, c.symbols);
    EXPECT_EQ(v.penalty == 0, c.counts[0] + c.counts[1] + c.counts[2] + c.counts[3] + c.counts[4] + c.counts[5] +
                                      c.counts[6] + c.symbols == 0);
}

INSTANTIATE_TEST_SUITE_P(Readings, Judge, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<JudgeCase> &info) { return std::string(info.param.label); });

TEST(Decode, LeavesACharacterCutByTheEndOfAFirstPartUncounted) {
    const std::string cut = "\x93\xFA\x96";  // Shift-JIS: one whole character, then a lead byte
    vs_text::hostkit::Reading part = DecodeWith("windows-932", cut, true);
    EXPECT_EQ(part.errors, 0u);
    EXPECT_EQ(part.text, u"日");
    vs_text::hostkit::Reading whole = DecodeWith("windows-932", cut, false);
    EXPECT_EQ(whole.errors, 1u);
    EXPECT_EQ(whole.text, u"日\uFFFD");
    vs_text::hostkit::Reading missing = DecodeWith("no-such-set", "abc", false);
    EXPECT_EQ(missing.errors, 3u);
}

}  // namespace
}  // namespace hostkit_test
