/*
 * json.h - writing JSON string literals.
 */
#ifndef VS_TEXT_READING_JSON_H
#define VS_TEXT_READING_JSON_H

#include <string>
#include <string_view>

namespace vs_text::reading {

// Appends text as a JSON string literal (quotes included).  The text is
// UTF-8 from our own converters or a file name; control characters become
// \u00XX, bytes that are not well-formed UTF-8 U+FFFD.
void AppendJsonString(std::string &out, std::string_view text);
std::string JsonString(std::string_view text);
// The same without the quotes, for a string written in pieces.
void AppendJsonEscaped(std::string &out, std::string_view text);
// AppendJsonString for text known to be valid UTF-8 (what the mail view
// writes), which is not checked again: a large text costs less.
void AppendValidUtf8JsonString(std::string &out, std::string_view utf8);

}  // namespace vs_text::reading

#endif
