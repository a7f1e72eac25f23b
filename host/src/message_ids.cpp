/*
 * message_ids.cpp - finding the ids of a threading field in one pass:
 * bracketed ids are kept as they are met, words with an "@" aside in case
 * no bracketed id comes.  No state.
 */
#include "message_ids.h"

#include "header_syntax.h"
#include "part_charset.h"

namespace vs_text::hostkit::detail {

namespace {

// The length of the quoted string text starts with (a backslash escapes the
// next character; an unclosed one runs to the end).
size_t QuotedLength(std::string_view text) {
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return text.size();
}

}  // namespace

std::vector<std::string> ParseMessageIds(std::string_view value) {
    std::vector<std::string> ids, bare;
    size_t i = 0;
    while (i < value.size()) {
        char c = value[i];
        if (IsFieldSpace(c)) {
            ++i;
        } else if (c == '(') {
            i += CommentLength(value.substr(i));
        } else if (c == '"') {
            i += QuotedLength(value.substr(i));
        } else if (c == '<') {
            std::string id;
            for (++i; i < value.size() && value[i] != '>'; ++i)
                if (!IsFieldSpace(value[i])) id.push_back(value[i]);
            ++i;  // the '>' (or past the end of an unclosed id)
            if (!id.empty()) ids.push_back(ValidUtf8(std::move(id)));
        } else {
            size_t end = i;
            while (end < value.size() && !IsFieldSpace(value[end]) && value[end] != '(' && value[end] != '<' &&
                   value[end] != '>' && value[end] != '"')
                ++end;
            if (end == i) {  // a stray '>'
                ++i;
                continue;
            }
            std::string_view word = value.substr(i, end - i);
            while (!word.empty() && (word.back() == ',' || word.back() == ';')) word.remove_suffix(1);
            if (word.find('@') != std::string_view::npos) bare.push_back(ValidUtf8(word));
            i = end;
        }
    }
    return ids.empty() ? bare : ids;
}

std::optional<std::string> ParseMessageId(std::string_view value) {
    std::vector<std::string> ids = ParseMessageIds(value);
    if (ids.empty()) return std::nullopt;
    return std::move(ids.front());
}

}  // namespace vs_text::hostkit::detail
