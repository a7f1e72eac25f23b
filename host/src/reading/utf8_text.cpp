/*
 * utf8_text.cpp - UTF-8 well-formedness, by the table of well-formed byte
 * sequences: no overlong forms, no surrogates, nothing above U+10FFFF.
 */
#include "vs_text/reading/utf8_text.h"

namespace vs_text::reading {

size_t Utf8SequenceAt(std::string_view text, size_t i) {
    // Positions past the end read as 0, which fails the continuation range below, so a cut-off
    // sequence gives 0. The caller must keep i inside the text.
    auto byte = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    unsigned b0 = byte(0);
    if (b0 < 0x80) return 1;
    size_t length;
    unsigned low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) length = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4) length = 4;
    else return 0;
    // These four leads narrow the second byte only: ED A0 80 would be the surrogate U+D800, and F4
    // 90 80 80 would be U+110000.
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
    for (size_t k = 1; k < length; ++k) {
        unsigned b = byte(k);
        if (b < low || b > high) return 0;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// Needs a non-empty, well-formed sequence. C2 85 (U+0085) is a control, C2 A0 is not.
bool IsControlSequence(std::string_view sequence) {
    auto b0 = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return b0 < 0x20 || b0 == 0x7F;
    return b0 == 0xC2 && static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

}  // namespace vs_text::reading
