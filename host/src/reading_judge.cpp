/*
 * reading_judge.cpp - decoding a candidate reading with ICU and weighing
 * its oddities.  The judge looks at the characters one by one with a word
 * in progress: letters (with the combining marks and joiners that belong to
 * them) make words, anything else ends one.
 */
#include "reading_judge.h"

#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>

#include "icu_converter.h"
#include "vs_text/hostkit/charset.h"

namespace vs_text::hostkit {

namespace {

// Weights of the oddities, in letters' worth: one stray control character
// weighs as much as eight letters read wrong.
constexpr double kControlWeight = 8;
constexpr double kSymbolInWordWeight = 4;
constexpr double kMixedWordWeight = 4;
constexpr double kForeignLetterWeight = 0.05;  // foreign words are common; words that mix alphabets are not
constexpr double kAccentedWordWeight = 2;
constexpr double kStraySymbolWeight = 0.5;  // a degree sign or an arrow is fine now and then
constexpr double kInnerCapitalWeight = 1;
constexpr double kExtraCapitalWeight = 1;

// Counts and replaces what does not convert.
void CountErrors(const void *context, UConverterToUnicodeArgs *args, const char *, int32_t,
                 UConverterCallbackReason reason, UErrorCode *err) {
    if (reason > UCNV_IRREGULAR) return;
    ++*static_cast<size_t *>(const_cast<void *>(context));
    static const UChar kFffd = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kFffd, 1, 0, err);
}

// The alphabets told apart.  Han, kana and Hangul count as one: Japanese and
// Korean text mixes them within words.
enum Alphabet { kLatin, kCyrillic, kGreek, kHebrew, kArabic, kEastAsian, kThai, kOther, kAlphabets };

Alphabet AlphabetOf(UChar32 c) {
    UErrorCode err = U_ZERO_ERROR;
    switch (uscript_getScript(c, &err)) {
    case USCRIPT_LATIN: return kLatin;
    case USCRIPT_CYRILLIC: return kCyrillic;
    case USCRIPT_GREEK: return kGreek;
    case USCRIPT_HEBREW: return kHebrew;
    case USCRIPT_ARABIC: return kArabic;
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO: return kEastAsian;
    case USCRIPT_THAI: return kThai;
    default: return kOther;
    }
}

// U+0085 (NEL) is the line end of EBCDIC, where it is no oddity (see
// JudgeReading); in other sets it is a control like the rest.
bool IsControl(UChar32 c) {
    if (c == 0xFFFD || (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF)) return true;
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
}

// Characters that may stand inside a word without making it odd:
// apostrophes, hyphens, the Catalan middle dot, the Hebrew maqaf and
// gershayim, the Arabic tatweel, and the joiners of Persian.
bool JoinsWords(UChar32 c) {
    switch (c) {
    case '\'': case '-': case '.': case 0x2019: case 0x00B7: case 0x05BE: case 0x05F3: case 0x05F4:
    case 0x0640: case 0x200C: case 0x200D: case 0x2010: case 0x2011: case 0x30FC:
        return true;
    default: return false;
    }
}

bool IsWordPart(UChar32 c) {
    return u_isUAlphabetic(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// What a non-letter after a letter does to the word.
enum class Gap { EndsWord, Joins, Odd };

// Odd inside a word: symbols and punctuation beyond ASCII (a quote mark
// between two letters is a letter misread), and the ASCII characters that
// the national 7-bit and EBCDIC sets put in their letters' places.  Spaces,
// digits, the rest of ASCII and East Asian punctuation (the text has no
// spaces between its words) end the word.
Gap GapOf(UChar32 c) {
    if (JoinsWords(c)) return Gap::Joins;
    if (c < 0x80) {
        switch (c) {
        case '[': case ']': case '{': case '}': case '\\': case '|': case '@': case '#': case '$':
        case '^': case '`': case '~':
            return Gap::Odd;
        default: return Gap::EndsWord;
        }
    }
    bool eastAsianPunctuation = (c >= 0x3000 && c <= 0x303F) || c == 0x30FB || (c >= 0xFF01 && c <= 0xFF65);
    if (u_isUWhiteSpace(c) || u_isdigit(c) || eastAsianPunctuation) return Gap::EndsWord;
    return Gap::Odd;
}

// A set that sends accents after their letters (windows-1258) is read as
// the decoders write it, in NFC: the letter and its accents as one.
void ComposeAccents(std::u16string &text) {
    if (std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x0300 && c <= 0x036F; })) return;
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&err);
    std::u16string composed(text.size(), u'\0');
    int32_t n = unorm2_normalize(nfc, reinterpret_cast<const UChar *>(text.data()), static_cast<int32_t>(text.size()),
                                 reinterpret_cast<UChar *>(composed.data()), static_cast<int32_t>(composed.size()), &err);
    if (U_FAILURE(err)) return;
    composed.resize(static_cast<size_t>(n));
    text = std::move(composed);
}

}  // namespace

Reading DecodeWith(const char *icuName, std::string_view bytes, bool moreFollows) {
    Reading reading;
    reading.bytes = bytes.size();
    if (std::string_view(icuName) == kSi960Name) {
        for (char ch : bytes) {
            auto b = static_cast<unsigned char>(ch);
            auto c = static_cast<char16_t>(Si960ToUnicode(b));
            reading.errors += c == u'\uFFFD';
            reading.text += c;
        }
        return reading;
    }
    detail::IcuConverter cnv = detail::OpenIcuConverter(icuName, CountErrors, &reading.errors);
    if (!cnv) {
        reading.errors = bytes.size();
        reading.text.assign(bytes.size(), u'\uFFFD');
        return reading;
    }
    UErrorCode err = U_ZERO_ERROR;
    reading.text.resize(bytes.size() * 2 + 16);
    UChar *target = reading.text.data();
    const char *source = bytes.data();
    ucnv_toUnicode(cnv.get(), &target, reading.text.data() + reading.text.size(), &source,
                   bytes.data() + bytes.size(), nullptr, !moreFollows, &err);
    reading.text.resize(static_cast<size_t>(target - reading.text.data()));
    if (U_FAILURE(err)) reading.errors += 1;
    ComposeAccents(reading.text);
    return reading;
}

// What the judge asks of a character, worked out once: the ICU property
// look-ups cost more than the rest of the judgement, and text repeats its
// characters.
struct CharFacts {
    UChar32 c = -1;        // the character these facts are of; -1 for none yet
    bool wordPart = false; // a letter or a mark
    bool letter = false;   // alphabetic (a letter, not a mark)
    bool control = false;
    bool symbol = false;   // a mathematical or other symbol beyond ASCII (box drawing, arrows, signs)
    bool currency = false; // a currency sign beyond ASCII (£ ¥ €)
    bool upper = false, lower = false;
    int8_t alphabet = -1;  // -1 for letters of no particular alphabet (Common, Inherited)
    Gap gap = Gap::EndsWord;
};

CharFacts FactsOf(UChar32 c) {
    CharFacts f;
    f.c = c;
    f.wordPart = IsWordPart(c);
    f.letter = u_isUAlphabetic(c);
    f.control = IsControl(c);
    f.symbol = c >= 0x80 && (U_GET_GC_MASK(c) & (U_GC_SM_MASK | U_GC_SO_MASK | U_GC_SK_MASK)) != 0;
    f.currency = c >= 0x80 && (U_GET_GC_MASK(c) & U_GC_SC_MASK) != 0;
    f.upper = u_isUUppercase(c);
    f.lower = u_isULowercase(c);
    UErrorCode err = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(c, &err);
    if (f.letter && script != USCRIPT_COMMON && script != USCRIPT_INHERITED) f.alphabet = static_cast<int8_t>(AlphabetOf(c));
    if (!f.wordPart) f.gap = GapOf(c);
    return f;
}

// A small cache of the facts, indexed by the low bits of the character.
class FactsCache {
public:
    const CharFacts &of(UChar32 c) {
        CharFacts &slot = slots_[static_cast<size_t>(c) & (kSlots - 1)];
        if (slot.c != c) slot = FactsOf(c);
        return slot;
    }

private:
    static constexpr size_t kSlots = 1024;
    std::array<CharFacts, kSlots> slots_{};
};

// Text that went through UTF-8 read as Latin-1 once and was saved again
// keeps its Ã© and Â° in any set it is then written in; a reading in a
// Latin-1 set shows them as such pairs, which stand for é and °.  The pair
// is judged as the character it stands for, so that such text, common in
// the wild, is no less plausible in its own set than in one that reads the
// same bytes as two letters (Ăł).  c is Â or Ã and next the character
// after it; moves at past next when the two are such a pair.
UChar32 UndoLatin1Misreading(UChar32 c, char16_t next, size_t &at) {
    if (next < 0xA0 || next > 0xBF || (c == 0xC3 && next == 0xB7)) return c;
    ++at;
    return c == 0xC3 ? static_cast<UChar32>(next) + 0x40 : static_cast<UChar32>(next);  // C3 A0..BF: U+00E0..U+00FF
}

// The word in progress.
struct Word {
    bool open = false;          // a letter was seen and nothing has ended the word
    Gap gap = Gap::EndsWord;    // what stands after its last letter (EndsWord: nothing yet)
    int alphabet = kAlphabets;  // of its first letter with an alphabet
    bool mixes = false;
    bool lastSmall = false;
    size_t latin = 0;     // its Latin letters
    size_t accented = 0;  // those beyond ASCII
};

Verdict JudgeReading(const Reading &reading, bool nelEndsLines) {
    Verdict v;
    v.controls = reading.errors;
    std::array<size_t, kAlphabets> perAlphabet{};
    size_t upper = 0, lower = 0;
    Word w;
    bool afterCurrency = false;  // the last character was a currency sign
    auto facts = std::make_unique<FactsCache>();
    auto endWord = [&] {
        if (w.open && w.mixes) ++v.mixedWords;
        if (w.latin >= 3 && w.accented * 2 > w.latin) ++v.accentedWords;
        w = Word{};
    };
    const std::u16string &t = reading.text;
    for (size_t i = 0; i < t.size();) {
        UChar32 c;
        U16_NEXT(t.data(), i, t.size(), c);
        if ((c == 0xC2 || c == 0xC3) && i < t.size()) c = UndoLatin1Misreading(c, t[i], i);
        if (c == 0xFFFD) {  // counted as an error already
            endWord();
            continue;
        }
        const CharFacts &f = facts->of(c);
        if (!f.wordPart) {
            if (f.control && !(c == 0x85 && nelEndsLines)) ++v.controls;
            if (f.symbol) ++v.symbols;
            afterCurrency = f.currency;
            // A run of joiners and odd characters may stand inside a word;
            // it is odd when any of it is.
            if (w.open && f.gap != Gap::EndsWord) w.gap = w.gap == Gap::Odd ? Gap::Odd : f.gap;
            else endWord();
            continue;
        }
        if (w.open && w.gap == Gap::Odd) ++v.symbolsInWords;
        // A currency sign goes before an amount; one right before a word is
        // another set's letter or quote mark (¥ for „).
        if (afterCurrency && !w.open) ++v.symbols;
        afterCurrency = false;
        w.open = true;
        w.gap = Gap::EndsWord;
        if (!f.letter) continue;  // a mark belongs to its letter
        ++v.letters;
        if (f.alphabet < 0) continue;
        ++perAlphabet[static_cast<size_t>(f.alphabet)];
        if (f.alphabet == kLatin) {
            ++w.latin;
            w.accented += c >= 0x80;
        }
        if (w.alphabet == kAlphabets) w.alphabet = f.alphabet;
        else if (w.alphabet != f.alphabet) w.mixes = true;
        upper += f.upper;
        lower += f.lower;
        if (f.upper && w.lastSmall) ++v.innerCapitals;
        w.lastSmall = f.lower;
    }
    endWord();
    size_t main = 0, alphabetic = 0;
    for (size_t n : perAlphabet) {
        main = std::max(main, n);
        alphabetic += n;
    }
    v.foreignLetters = alphabetic - main;
    v.extraCapitals = upper > lower ? upper - lower : 0;
    double weighted = kControlWeight * static_cast<double>(v.controls) +
                      kSymbolInWordWeight * static_cast<double>(v.symbolsInWords) +
                      kMixedWordWeight * static_cast<double>(v.mixedWords) +
                      kForeignLetterWeight * static_cast<double>(v.foreignLetters) +
                      kAccentedWordWeight * static_cast<double>(v.accentedWords) +
                      kStraySymbolWeight * static_cast<double>(v.symbols) +
                      kInnerCapitalWeight * static_cast<double>(v.innerCapitals) +
                      kExtraCapitalWeight * static_cast<double>(v.extraCapitals);
    v.penalty = weighted / static_cast<double>(std::max<size_t>(reading.bytes, 1));
    return v;
}

}  // namespace vs_text::hostkit
