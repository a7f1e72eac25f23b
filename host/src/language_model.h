/*
 * language_model.h - how much a reading of a file's bytes looks like text in
 * some language: letter pair models of the languages detection tells apart.
 *
 * Readings of one file in sets of the same script differ only in a few
 * letters (windows-1252's ã º þ are windows-1250's ă ş ţ); a judge of
 * oddities finds all of them plausible, but a language uses some letters and
 * letter pairs and not others.  Each model gives the cost, in bits, of a
 * text's letters and word boundaries one after the other; the text's cost is
 * that of the language that fits it best.  The models are tables made from
 * Debian's message catalogs (language_tables.inc, written by
 * host/tools/make_language_tables.py), expanded when the library is
 * compiled: a text is reduced to the pairs of characters it has, and each
 * model costs those.
 */
#ifndef VS_TEXT_HOSTKIT_LANGUAGE_MODEL_H
#define VS_TEXT_HOSTKIT_LANGUAGE_MODEL_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vs_text::hostkit {

enum class Script : uint8_t { Latin, Cyrillic, Greek, Hebrew, Arabic, Thai, None };

struct LanguageFit {
    const char *language = nullptr;  // the code of the best-fitting model ("de", "ro"); null when
                                     // no model is of the text's script
    double bits = 0;                 // the text's cost under that model
    size_t symbols = 0;              // the letters and word boundaries it was scored on
};

// The script most of the text's letters are in; None for a text without
// letters of a modelled script.
Script MainScript(std::u16string_view text);

// The model of the text's main script that fits it best.
LanguageFit FitLanguage(std::u16string_view text);
// Every model of the script, the best-fitting first.
std::vector<LanguageFit> FitLanguages(std::u16string_view text, Script script);
// The same among the named languages only (codes such as "de"), whatever
// their script; an empty list means every language.
LanguageFit FitLanguageAmong(std::u16string_view text, std::span<const std::string_view> languages);

// The cost in bits of the text under one language's model; a negative value
// for a language that has no model.  For the tests.
double LanguageCost(std::u16string_view text, std::string_view language);

}  // namespace vs_text::hostkit

#endif
