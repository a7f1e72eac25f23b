/*
 * language_model_test.cpp - what a text costs under a language's letter pair
 * model: words are scored apart, each opened and closed by a boundary, so a
 * text's cost is its words' costs summed, whatever the runs of spaces and
 * signs between them and the case of their letters; the order of letters in
 * a word counts.
 */
#include "language_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostkit_test {
namespace {

using vs_text::hostkit::FitLanguages;
using vs_text::hostkit::LanguageCost;
using vs_text::hostkit::Script;

// The sum of the costs of the words of a text parted by single spaces.
double SumOfWords(const std::u16string &text, const char *language) {
    double sum = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(u' ', at);
        if (end == std::u16string::npos) end = text.size();
        sum += LanguageCost(std::u16string_view(text).substr(at, end - at), language);
        at = end + 1;
    }
    return sum;
}

struct WordsCase {
    const char *label;
    const char *language;
    std::u16string text;
};

class Words : public testing::TestWithParam<WordsCase> {};

// Exact: costs are whole quarter bits.
TEST_P(Words, CostTheSumOfTheirCosts) {
    const WordsCase &c = GetParam();
    EXPECT_GT(LanguageCost(c.text, c.language), 0);
    EXPECT_EQ(LanguageCost(c.text, c.language), SumOfWords(c.text, c.language));
}

// A text of more distinct characters than most (some three hundred once in
// lower case): every character of Latin Extended-A and -B, Greek and
// Cyrillic, a word each.
std::u16string ManyLetters() {
    std::u16string text;
    for (char16_t c = 0x0100; c < 0x0530; ++c) {
        if (c >= 0x0250 && c < 0x0370) continue;  // IPA and modifiers
        if (!text.empty()) text += u' ';
        text += c;
    }
    return text;
}

const WordsCase kWordsCases[] = {
    {"english", "en", u"the cat sat on the mat and the cat ran"},
    {"repeated_pairs", "en", u"aaaa abab baba zz q"},
    {"other_letters", "de", u"straße 東京 ok 東京東京 ñ"},
    {"hebrew", "he", u"שלום עולם abc שלום"},
    {"many_distinct_letters", "ru", ManyLetters()},
};

INSTANTIATE_TEST_SUITE_P(LanguageModel, Words, testing::ValuesIn(kWordsCases),
                         [](const testing::TestParamInfo<WordsCase> &info) { return std::string(info.param.label); });

TEST(LanguageModel, ReadsBoundaryRunsAsOneAndLettersInLowerCase) {
    const double plain = LanguageCost(u"the cat", "en");
    EXPECT_EQ(LanguageCost(u"  The,  CAT. 42 ", "en"), plain);
    EXPECT_EQ(LanguageCost(u"the\ncat", "en"), plain);
    EXPECT_NE(LanguageCost(u"eht tac", "en"), plain);  // the same letters in another order
    EXPECT_EQ(LanguageCost(u"", "en"), 0);
    EXPECT_EQ(LanguageCost(u" ,. 12 ", "en"), 0);
    EXPECT_LT(LanguageCost(u"the cat", "xx"), 0);  // no such model
}

TEST(LanguageModel, FitsEveryModelOfTheScriptTheBestFirst) {
    const std::u16string text = u"der Hund und die Katze sind nicht zu Hause";
    std::vector<vs_text::hostkit::LanguageFit> fits = FitLanguages(text, Script::Latin);
    ASSERT_EQ(fits.size(), 31u);
    EXPECT_STREQ(fits[0].language, "de");
    for (size_t i = 0; i < fits.size(); ++i) {
        EXPECT_EQ(fits[i].bits, LanguageCost(text, fits[i].language)) << fits[i].language;
        EXPECT_EQ(fits[i].symbols, 42u);  // 34 letters and 8 boundaries between words
        if (i > 0) {
            EXPECT_LE(fits[i - 1].bits, fits[i].bits);
        }
    }
}

}  // namespace
}  // namespace hostkit_test
