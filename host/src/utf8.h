/*
 * utf8.h - appending code points to a UTF-8 string.
 *
 * The one place where the host kit encodes UTF-8.  Anything that is not a
 * Unicode scalar value (a lone surrogate, a value above U+10FFFF) becomes
 * U+FFFD, so every byte the kit produces is valid UTF-8.
 */
#ifndef VS_TEXT_HOSTKIT_UTF8_H
#define VS_TEXT_HOSTKIT_UTF8_H

#include <cstdint>
#include <string>

namespace vs_text::hostkit::detail {

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool IsScalarValue(char32_t cp) { return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF); }

// Writes the UTF-8 form of cp into out (at least 4 bytes); returns its length.
inline int EncodeUtf8(char32_t cp, char *out) {
    if (!IsScalarValue(cp)) cp = kReplacement;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

inline void AppendUtf8(std::string &out, char32_t cp) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(EncodeUtf8(cp, bytes)));
}

}  // namespace vs_text::hostkit::detail

#endif
