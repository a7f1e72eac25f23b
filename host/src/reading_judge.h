/*
 * reading_judge.h - how plausible a reading of a file's bytes is as text.
 *
 * Detection decodes the first bytes of a file in each candidate character
 * set and keeps the reading that looks most like text written by people.
 * The judge counts what a wrong set produces: bytes that convert to nothing
 * (U+FFFD) or to control characters, symbols beyond ASCII (box drawing,
 * signs), symbols standing between the letters of a word, letters outside
 * the text's main alphabet, words that mix alphabets, Latin words made
 * mostly of accented letters, capitals after small letters inside a word,
 * and more capitals than small letters overall.  Each kind has a weight;
 * the result is the weighted count per byte decoded, so readings of the
 * same bytes compare directly and 0 is a reading with nothing odd in it.
 */
#ifndef VS_TEXT_HOSTKIT_READING_JUDGE_H
#define VS_TEXT_HOSTKIT_READING_JUDGE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vs_text::hostkit {

struct Reading {
    std::u16string text;   // the decoded bytes, UTF-16
    size_t errors = 0;     // bytes or sequences that converted to nothing
    size_t bytes = 0;      // the bytes decoded
};

// The name DecodeWith takes for SI 960, the 7-bit Hebrew set, which ICU
// lacks: ASCII with the Hebrew letters in place of the small letters.
constexpr const char *kSi960Name = "x-si960";

// Decodes bytes with the ICU converter of that name.  When more may follow
// (the bytes are a file's first part), an unfinished sequence at the end is
// left out rather than counted as an error.  A converter ICU lacks gives a
// reading whose every byte is an error.
Reading DecodeWith(const char *icuName, std::string_view bytes, bool moreFollows);

struct Verdict {
    double penalty = 0;      // weighted oddities per byte; 0 is clean text
    size_t letters = 0;
    size_t controls = 0;     // U+FFFD, C1 controls and stray C0 controls
    size_t symbolsInWords = 0;
    size_t symbols = 0;         // symbols beyond ASCII (box drawing, arrows, signs), in words or not
    size_t foreignLetters = 0;  // letters outside the main alphabet
    size_t mixedWords = 0;
    size_t accentedWords = 0;   // Latin words mostly of letters beyond ASCII
    size_t innerCapitals = 0;   // capitals that follow a small letter in a word
    size_t extraCapitals = 0;   // capitals beyond the number of small letters
};

// nelEndsLines: U+0085 (NEL) ends lines, as in EBCDIC, and is no control.
Verdict JudgeReading(const Reading &reading, bool nelEndsLines = false);

}  // namespace vs_text::hostkit

#endif
