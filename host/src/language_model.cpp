/*
 * language_model.cpp - scoring a text with the letter pair models.
 *
 * A text is read as symbols: 0 a word boundary (any run of spaces, ASCII
 * signs and digits), 1 to n the characters of the language's alphabet (in
 * lower case), n + 1 any other letter, mark or character beyond ASCII.  The
 * cost of a symbol after another is a byte, in quarter bits: the pair's own
 * when language_tables.inc lists it, else the sum of the second symbol's
 * own cost and the first's row's.  Every model's costs are expanded into a
 * square of its symbols when the library is compiled, so a run prepares
 * nothing.  A text is reduced once to its distinct characters and the
 * pairs of them it has, with their counts; each model then costs those few
 * hundred pairs, not every character: scoring 7-bit text with the 31 Latin
 * models costs a few hundred thousand instructions, not millions.
 */
#include "language_model.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cassert>
#include <array>
#include <atomic>
#include <optional>
#include <utility>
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
constexpr size_t kSymbols = 128;  // the most a model has: a symbol is a byte, the squares stay small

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

// What every model reads a tabled character as: the table index of its
// lower case when it counts (kTabled when that lies beyond the tables,
// where no alphabet has a letter), kTabled + 1 for a boundary.  Worked out
// for each character on its first sight, once per process, as a text has
// few distinct characters; 0 is "not yet", the index is kept plus one.
// Threads that meet a character at once store the same value.
uint16_t TokenOfTabled(size_t at) {
    static std::array<std::atomic<uint16_t>, kTabled> known{};
    uint16_t token = known[at].load(std::memory_order_relaxed);
    if (token != 0) return static_cast<uint16_t>(token - 1);
    char16_t c = CharOfIndex(at);
    token = IsCounted(c) ? static_cast<uint16_t>(TableIndex(static_cast<char16_t>(u_tolower(c)))) : kTabled + 1;
    known[at].store(static_cast<uint16_t>(token + 1), std::memory_order_relaxed);
    return token;
}

// A text as every model reads it, worked out once for all of them.  The
// symbols a model gives the characters differ, but not where the
// boundaries fall, so the text is its distinct characters and how often
// each follows another, a boundary opening and closing it: a model's cost
// is the sum over these pairs, a few hundred however long the text, in
// place of a look-up per character.
struct TextPairs {
    struct Pair {
        uint16_t first, second;  // indices into chars
        uint32_t count;
    };
    std::vector<uint16_t> chars;  // each distinct character's token, the boundary first
    std::vector<Pair> pairs;      // grouped by first
    size_t symbols = 0;           // the letters and boundaries scored, the opening one not counted
};

// The pairs of consecutive entries of run (indices below n), counted and
// grouped by first.  Most texts have a few dozen distinct
// characters, whose pairs are counted in a square of them; the others'
// are sorted by first character (a counting sort), then by second.
constexpr size_t kDenseChars = 64;

void CountDensely(const std::vector<uint16_t> &run, size_t n, std::vector<TextPairs::Pair> &pairs) {
    std::array<uint32_t, kDenseChars * kDenseChars> square;
    std::fill_n(square.begin(), n * n, 0u);
    for (size_t i = 0; i + 1 < run.size(); ++i) ++square[run[i] * n + run[i + 1]];
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            if (uint32_t count = square[a * n + b]) pairs.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b), count});
}

void CountSorted(const std::vector<uint16_t> &run, size_t n, std::vector<TextPairs::Pair> &pairs) {
    std::vector<uint32_t> from(n + 1, 0);
    for (size_t i = 0; i + 1 < run.size(); ++i) ++from[run[i] + 1];
    for (size_t a = 0; a < n; ++a) from[a + 1] += from[a];
    std::vector<uint16_t> seconds(run.size() - 1);
    std::vector<uint32_t> next(from.begin(), from.end() - 1);
    for (size_t i = 0; i + 1 < run.size(); ++i) seconds[next[run[i]]++] = run[i + 1];
    std::vector<uint32_t> tally(n, 0);
    std::vector<uint16_t> seen;
    for (size_t a = 0; a < n; ++a) {
        for (uint32_t k = from[a]; k < from[a + 1]; ++k)
            if (tally[seconds[k]]++ == 0) seen.push_back(seconds[k]);
        for (uint16_t b : seen) {
            pairs.push_back({static_cast<uint16_t>(a), b, tally[b]});
            tally[b] = 0;
        }
        seen.clear();
    }
}

TextPairs PairsOf(std::u16string_view text) {
    TextPairs t;
    constexpr uint16_t kBoundary = kTabled + 1;
    t.chars.push_back(kBoundary);
    std::vector<uint16_t> idOf(kTabled + 1, 0);  // by token: its index in chars, 0 for none yet
    std::vector<uint16_t> run;                   // the text as indices into chars, boundaries' runs one
    run.reserve(text.size() + 2);
    run.push_back(0);
    for (char16_t c : text) {
        size_t at = TableIndex(c);
        uint16_t token = at < kTabled ? TokenOfTabled(at) : IsCounted(c) ? uint16_t{kTabled} : kBoundary;
        uint16_t id = 0;
        if (token != kBoundary) {
            if (idOf[token] == 0) {
                idOf[token] = static_cast<uint16_t>(t.chars.size());
                t.chars.push_back(token);
            }
            id = idOf[token];
        }
        if (id == 0 && run.back() == 0) continue;
        run.push_back(id);
    }
    t.symbols = run.size() - 1;
    if (run.back() != 0) run.push_back(0);
    if (run.size() < 2) return t;
    const size_t n = t.chars.size();
    if (n <= kDenseChars) {
        CountDensely(run, n, t.pairs);
    } else {
        CountSorted(run, n, t.pairs);
    }
    return t;
}

// A model's symbols: its alphabet's, the boundary and other letters.
constexpr size_t Width(const LanguageTable &t) { return std::u16string_view(t.alphabet).size() + 2; }

// Each model's costs, expanded when the library is compiled into a square
// of its symbols (122 KB of read-only data for all, of which a run
// touches only the models of the scripts it scores): the cost in quarter
// bits of b after a is [a * width + b], the listed pair's, or for a pair
// not listed b's own cost and a's row's.  One constant a model, each
// within the compilers' limits on the work of one.
template <size_t I>
constexpr auto kCostsOf = [] {
    constexpr const LanguageTable &t = kLanguageTables[I];
    constexpr size_t width = Width(t);
    static_assert(width <= kSymbols, "an alphabet too long for the symbols");
    std::array<uint8_t, width * width> cost{};
    for (size_t a = 0; a < width; ++a)
        for (size_t b = 0; b < width; ++b) {
            unsigned unseen = static_cast<uint8_t>(t.own[b]) + static_cast<uint8_t>(t.rows[a]);
            cost[a * width + b] = static_cast<uint8_t>(unseen < 255 ? unseen : 255);
        }
    for (size_t p = 0; p < t.pairCount; ++p) {
        auto a = static_cast<uint8_t>(t.pairs[3 * p]), b = static_cast<uint8_t>(t.pairs[3 * p + 1]);
        if (a >= width || b >= width) throw "a listed pair beyond the alphabet";
        cost[a * width + b] = static_cast<uint8_t>(t.pairs[3 * p + 2]);
    }
    cost[0] = 0;  // boundaries are runs: one after another costs nothing
    return cost;
}();

template <size_t... I>
constexpr std::array<const uint8_t *, sizeof...(I)> CostTables(std::index_sequence<I...>) {
    return {kCostsOf<I>.data()...};
}

constexpr std::array<const uint8_t *, std::size(kLanguageTables)> kCosts =
    CostTables(std::make_index_sequence<std::size(kLanguageTables)>());

// One language's model: its alphabet and its costs.
struct Model {
    std::u16string_view alphabet;
    size_t width;
    const uint8_t *cost;  // [a * width + b]
};

Model ModelAt(size_t i) {
    const LanguageTable &t = kLanguageTables[i];
    return {t.alphabet, Width(t), kCosts[i]};
}

// The model's symbol for a character's token: its letter's place in the
// alphabet (the first, when it is listed twice), n + 1 for another
// letter, 0 for a boundary.
uint8_t SymbolOf(const Model &m, uint16_t token) {
    const auto other = static_cast<uint8_t>(m.alphabet.size() + 1);
    if (token >= kTabled) return token == kTabled ? other : 0;
    size_t k = m.alphabet.find(CharOfIndex(token));
    return k == std::u16string_view::npos ? other : static_cast<uint8_t>(k + 1);
}

uint32_t QuarterBits(const Model &m, const TextPairs &text) {
    std::array<uint8_t, 256> small;  // the symbols of the first characters, most texts' all
    std::vector<uint8_t> more;
    const size_t n = text.chars.size();
    uint8_t *symbol = small.data();
    if (n > small.size()) {
        more.resize(n);
        symbol = more.data();
    }
    for (size_t i = 0; i < n; ++i) symbol[i] = SymbolOf(m, text.chars[i]);
    uint32_t total = 0;
    for (const TextPairs::Pair &p : text.pairs) total += p.count * m.cost[symbol[p.first] * m.width + symbol[p.second]];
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
    std::optional<TextPairs> pairs;
    for (size_t i = 0; i < std::size(kLanguageTables); ++i) {
        if (!wanted(kLanguageTables[i])) continue;
        if (!pairs) pairs = PairsOf(text);
        double bits = QuarterBits(ModelAt(i), *pairs) / kQuartersPerBit;
        if (!best.language || bits < best.bits) best = {kLanguageTables[i].code, bits, pairs->symbols};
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
    std::optional<TextPairs> pairs;
    for (size_t i = 0; i < std::size(kLanguageTables); ++i) {
        if (kLanguageTables[i].script != script) continue;
        if (!pairs) pairs = PairsOf(text);
        double bits = QuarterBits(ModelAt(i), *pairs) / kQuartersPerBit;
        fits.push_back({kLanguageTables[i].code, bits, pairs->symbols});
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
