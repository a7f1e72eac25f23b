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

// The same, with the two- and three-byte forms of Latin and punctuation
// (the bulk of text that is not ASCII) tested inline, for the loops over a
// whole text.
inline size_t Utf8SequenceAtQuickly(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const auto continues = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const size_t left = text.size() - i;
    const unsigned char b0 = byte(0);
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && continues(1)) return 2;
    // E1-EC and EE-EF take any two continuation bytes (E0 and ED do not).
    if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && left >= 3 && continues(1) && continues(2)) return 3;
    return Utf8SequenceAt(text, i);
}

// True for a sequence that would act on a terminal: C0 controls, DEL and the
// C1 controls U+0080 to U+009F.
bool IsControlSequence(std::string_view sequence);

}  // namespace vs_text::reading

#endif
