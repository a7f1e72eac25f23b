/*
 * ascii_case.h - letter case in ASCII only, for the names mail and the
 * charset registry use (field names, media types, charset labels): their
 * case never depends on a locale.
 */
#ifndef VS_TEXT_HOSTKIT_ASCII_CASE_H
#define VS_TEXT_HOSTKIT_ASCII_CASE_H

#include <string>
#include <string_view>

namespace vs_text::hostkit::detail {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower) c = AsciiLower(c);
    return lower;
}

// True when text is lower, whatever the case of its letters; lower is
// written in lower case.
inline bool EqualsAsciiLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (AsciiLower(text[i]) != lower[i]) return false;
    return true;
}

}  // namespace vs_text::hostkit::detail

#endif
