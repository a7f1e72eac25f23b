/*
 * language_model.cpp - scoring a text with the letter pair models.
 *
 * A text is read as symbols: 0 a word boundary (any run of spaces, ASCII
 * signs and digits), 1 to n the characters of the language's alphabet (in
 * lower case), n + 1 any other letter, mark or character beyond ASCII.  The cost of a
 * symbol after another is a byte, in quarter bits, looked up in a 128 x 128
 * table per language.  The symbol of a character is looked up in a table per
 * language too, over the ranges where the modelled scripts' letters lie;
 * letters outside them are other letters.  Both tables are made from
 * language_tables.inc on first use.
 */
#include "language_model.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cassert>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace vs_text::hostkit {

namespace {

struct LanguageTable {
    const char *code;
    Script script;
    const char16_t *alphabet;  // lower-case letters and marks, symbols 1 to n
    const char *own;           // U: n + 2 bytes
    const char *rows;          // R: n + 2 bytes
    uint16_t pairCount;
    const char *pairs;  // pairCount (first, second, cost) byte triples
};

#include "language_tables.inc"

constexpr double kQuartersPerBit = 4;
constexpr size_t kSymbols = 128;

// The characters whose symbols are tabled, as one run of indices: Latin
// up to Arabic, Thai, and the Latin letters of Vietnamese.
constexpr char32_t kFirstBlockEnd = 0x0700;
constexpr char32_t kThai = 0x0E00, kThaiEnd = 0x0E80;
constexpr char32_t kLatinExtra = 0x1E00, kLatinExtraEnd = 0x1F00;
constexpr size_t kTabled = kFirstBlockEnd + (kThaiEnd - kThai) + (kLatinExtraEnd - kLatinExtra);

// The index of a character in the symbol tables, or kTabled for one outside them.
size_t TableIndex(char16_t c) {
    if (c < kFirstBlockEnd) return c;
    if (c >= kThai && c < kThaiEnd) return kFirstBlockEnd + (c - kThai);
    if (c >= kLatinExtra && c < kLatinExtraEnd) return kFirstBlockEnd + (kThaiEnd - kThai) + (c - kLatinExtra);
    return kTabled;
}

char16_t CharOfIndex(size_t i) {
    if (i < kFirstBlockEnd) return static_cast<char16_t>(i);
    i -= kFirstBlockEnd;
    if (i < kThaiEnd - kThai) return static_cast<char16_t>(kThai + i);
    return static_cast<char16_t>(kLatinExtra + i - (kThaiEnd - kThai));
}

// Letters and marks, and every character beyond ASCII but spaces: a sign
// that a wrong set puts in a letter's place is as telling as a letter.
bool IsCounted(UChar32 c) {
    if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0) return true;
    if (c >= 0x80 && c <= 0x9F) return true;  // C1 controls, NEL among them
    return c >= 0x80 && !u_isUWhiteSpace(c) && u_charType(c) != U_SPACE_SEPARATOR;
}

// One language's tables, expanded.
struct Model {
    const LanguageTable *table;
    uint8_t other;                       // the symbol of other letters: n + 1
    std::array<uint8_t, kTabled> letter;  // by TableIndex of a lower-case letter: its symbol, 0 for none
    std::array<uint8_t, kSymbols * kSymbols> cost;  // [first * kSymbols + second]
};

// What every model reads a character by, worked out once: whether each
// tabled character counts, and the table index of its lower case (kTabled
// when that lies beyond the tables, where no alphabet has a letter).
struct SharedSymbols {
    std::array<bool, kTabled> counted;
    std::array<uint16_t, kTabled> lower;
};

const SharedSymbols &Shared() {
    static const std::unique_ptr<SharedSymbols> shared = [] {
        auto s = std::make_unique<SharedSymbols>();
        for (size_t i = 0; i < kTabled; ++i) {
            char16_t c = CharOfIndex(i);
            s->counted[i] = IsCounted(c);
            s->lower[i] = static_cast<uint16_t>(TableIndex(static_cast<char16_t>(u_tolower(c))));
        }
        return s;
    }();
    return *shared;
}

std::unique_ptr<Model> Expand(const LanguageTable &t) {
    std::unique_ptr<Model> m(new Model);  // every byte is set below
    m->table = &t;
    std::u16string_view alphabet(t.alphabet);
    const size_t n = alphabet.size() + 2;
    m->other = static_cast<uint8_t>(alphabet.size() + 1);
    // The alphabet's symbols by the table index of the lower-case letter.
    m->letter.fill(0);
    for (size_t k = alphabet.size(); k-- > 0;) {
        size_t at = TableIndex(alphabet[k]);
        if (at < kTabled) m->letter[at] = static_cast<uint8_t>(k + 1);
    }
    assert(n <= kSymbols);
    m->cost.fill(255);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b) {
            unsigned unseen = static_cast<uint8_t>(t.own[b]) + static_cast<uint8_t>(t.rows[a]);
            m->cost[a * kSymbols + b] = static_cast<uint8_t>(std::min(255u, unseen));
        }
    for (size_t p = 0; p < t.pairCount; ++p) {
        auto a = static_cast<uint8_t>(t.pairs[3 * p]), b = static_cast<uint8_t>(t.pairs[3 * p + 1]);
        assert(a < n && b < n);
        m->cost[a * kSymbols + b] = static_cast<uint8_t>(t.pairs[3 * p + 2]);
    }
    m->cost[0] = 0;  // boundaries are runs: one after another costs nothing
    return m;
}

// The model of kLanguageTables[i], expanded on its first use: a run asks
// only for the models of one script.
const Model &ModelAt(size_t i) {
    static std::array<std::once_flag, std::size(kLanguageTables)> once;
    static std::array<std::unique_ptr<Model>, std::size(kLanguageTables)> models;
    std::call_once(once[i], [i] { models[i] = Expand(kLanguageTables[i]); });
    return *models[i];
}

// The text's characters, worked out once for all models: the table index
// of a counted character's lower case, kTabled for another counted
// character (its lower case beyond the tables among them), kTabled + 1 for
// a boundary.
std::vector<uint16_t> Indices(std::u16string_view text) {
    const SharedSymbols &shared = Shared();
    std::vector<uint16_t> out(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        size_t at = TableIndex(c);
        if (at < kTabled)
            at = !shared.counted[at] ? kTabled + 1 : shared.lower[at];
        else
            at = IsCounted(c) ? kTabled : kTabled + 1;
        out[i] = static_cast<uint16_t>(at);
    }
    return out;
}

uint32_t QuarterBits(const Model &m, const std::vector<uint16_t> &indices, size_t &symbols) {
    uint32_t total = 0;
    unsigned prev = 0;
    symbols = 0;
    for (uint16_t at : indices) {
        unsigned s = at < kTabled ? (m.letter[at] != 0 ? m.letter[at] : m.other) : at == kTabled ? m.other : 0;
        if (s == 0 && prev == 0) continue;
        total += m.cost[prev * kSymbols + s];
        prev = s;
        ++symbols;
    }
    if (prev != 0) total += m.cost[prev * kSymbols];
    return total;
}

Script ScriptOf(char16_t c) {
    if (c < 0x0250 || (c >= kLatinExtra && c < kLatinExtraEnd)) return Script::Latin;
    if (c >= 0x0370 && c < 0x0400) return Script::Greek;
    if (c >= 0x0400 && c < 0x0530) return Script::Cyrillic;
    if (c >= 0x0590 && c < 0x0600) return Script::Hebrew;
    if ((c >= 0x0600 && c < 0x0700) || (c >= 0xFB50 && c < 0xFF00)) return Script::Arabic;
    if (c >= kThai && c < kThaiEnd) return Script::Thai;
    return Script::None;
}

template <typename Wanted>
LanguageFit BestFit(std::u16string_view text, Wanted wanted) {
    LanguageFit best;
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < std::size(kLanguageTables); ++i) {
        if (!wanted(kLanguageTables[i])) continue;
        const Model *m = &ModelAt(i);
        if (indices.empty()) indices = Indices(text);
        size_t symbols = 0;
        double bits = QuarterBits(*m, indices, symbols) / kQuartersPerBit;
        if (!best.language || bits < best.bits) best = {m->table->code, bits, symbols};
    }
    return best;
}

}  // namespace

Script MainScript(std::u16string_view text) {
    std::array<size_t, static_cast<size_t>(Script::None) + 1> counts{};
    for (char16_t c : text)
        if (c < 0x80 ? static_cast<unsigned>((c | 0x20) - u'a') < 26u : u_isalpha(c) != 0) ++counts[static_cast<size_t>(ScriptOf(c))];
    counts[static_cast<size_t>(Script::None)] = 0;
    size_t most = 0;
    for (size_t s = 1; s < counts.size(); ++s)
        if (counts[s] > counts[most]) most = s;
    return counts[most] == 0 ? Script::None : static_cast<Script>(most);
}

LanguageFit FitLanguage(std::u16string_view text) {
    Script script = MainScript(text);
    return BestFit(text, [script](const LanguageTable &t) { return t.script == script; });
}

std::vector<LanguageFit> FitLanguages(std::u16string_view text, Script script) {
    std::vector<LanguageFit> fits;
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < std::size(kLanguageTables); ++i) {
        if (kLanguageTables[i].script != script) continue;
        const Model *m = &ModelAt(i);
        if (indices.empty()) indices = Indices(text);
        size_t symbols = 0;
        double bits = QuarterBits(*m, indices, symbols) / kQuartersPerBit;
        fits.push_back({m->table->code, bits, symbols});
    }
    std::stable_sort(fits.begin(), fits.end(), [](const LanguageFit &a, const LanguageFit &b) { return a.bits < b.bits; });
    return fits;
}

LanguageFit FitLanguageAmong(std::u16string_view text, std::span<const std::string_view> languages) {
    return BestFit(text, [languages](const LanguageTable &t) {
        return languages.empty() || std::find(languages.begin(), languages.end(), t.code) != languages.end();
    });
}

double LanguageCost(std::u16string_view text, std::string_view language) {
    std::string_view one[] = {language};
    LanguageFit fit = FitLanguageAmong(text, one);
    return fit.language ? fit.bits : -1;
}

}  // namespace vs_text::hostkit
