/*
 * header_syntax.h - the pieces of RFC 5322's structured field syntax that
 * every reader of a structured field skips the same way.  Private to the
 * host kit.
 */
#ifndef VS_TEXT_HOSTKIT_HEADER_SYNTAX_H
#define VS_TEXT_HOSTKIT_HEADER_SYNTAX_H

#include <cstddef>
#include <string_view>

namespace vs_text::hostkit::detail {

// White space in an unfolded value (a fold may have left its CR or LF).
inline bool IsFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// text without the characters at either end that drop(c) is true for.
template <class Drop>
std::string_view TrimIf(std::string_view text, Drop drop) {
    while (!text.empty() && drop(text.front())) text.remove_prefix(1);
    while (!text.empty() && drop(text.back())) text.remove_suffix(1);
    return text;
}

// The length of the comment that text starts with ("(" ... ")"): comments
// nest and a backslash escapes the next character; an unclosed comment runs
// to the end.  0 when text does not start with "(".
inline size_t CommentLength(std::string_view text) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0 && --depth == 0) {
            return i + 1;
        } else if (depth == 0) {
            return 0;
        }
    }
    return text.size();
}

}  // namespace vs_text::hostkit::detail

#endif
