/*
 * utf8_text.h - walking text that should be UTF-8 but may not be (file
 * names are any bytes), for the quoting of messages and JSON strings.
 */
#ifndef VS_TEXT_READING_UTF8_TEXT_H
#define VS_TEXT_READING_UTF8_TEXT_H

#include <cstddef>
#include <string_view>

namespace vs_text::reading {

// The length of the well-formed UTF-8 sequence at text[i] (1 to 4), or 0
// when the byte there does not begin one.
size_t Utf8SequenceAt(std::string_view text, size_t i);

// True for a sequence that would act on a terminal: C0 controls, DEL and the
// C1 controls U+0080 to U+009F.
bool IsControlSequence(std::string_view sequence);

}  // namespace vs_text::reading

#endif
