/*
 * unicode_forms.h - 16-bit text laid into files of the Unicode file types:
 * UTF-16 in both byte orders, with and without a signature, and UTF-8, also
 * in 8-bit and 7-bit types that a UTF-8 signature turns to UTF-8.  Used by
 * the tests of the paragraph readers.
 */
#ifndef VS_TEXT_TESTS_UNICODE_FORMS_H
#define VS_TEXT_TESTS_UNICODE_FORMS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vs_text/vs_text_api.h"

namespace vstest {

inline std::string Le(const std::u16string &text) {
    std::string out;
    for (char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

inline std::string Be(const std::u16string &text) {
    std::string out;
    for (char16_t u : text) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

// UTF-8 of 16-bit units taken one at a time (no surrogates in the cases).
inline std::string Utf8(const std::u16string &text) {
    std::string out;
    for (char16_t u : text) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

inline const std::string kLeSignature = "\xFF\xFE";
inline const std::string kBeSignature = "\xFE\xFF";
inline const std::string kUtf8Signature = "\xEF\xBB\xBF";

// One way of putting 16-bit text in a file of a given type.
struct Form {
    const char *name;
    int32_t fileId;
    std::function<std::string(const std::u16string &)> encode;
    size_t signatureSize;
};

inline std::vector<Form> Forms() {
    return {
        {"4003 FF FE (little-endian)", VW_TYPE_UNICODE,
         [](const std::u16string &t) { return kLeSignature + Le(t); }, 2},
        {"4003 FE FF (big-endian)", VW_TYPE_UNICODE,
         [](const std::u16string &t) { return kBeSignature + Be(t); }, 2},
        {"4003 without signature (big-endian)", VW_TYPE_UNICODE,
         [](const std::u16string &t) { return Be(t); }, 0},
        {"4025 (UTF-8)", VW_TYPE_UTF8, [](const std::u16string &t) { return Utf8(t); }, 0},
        {"4025 EF BB BF", VW_TYPE_UTF8,
         [](const std::u16string &t) { return kUtf8Signature + Utf8(t); }, 3},
        {"4000 EF BB BF (UTF-8 by signature)", VW_TYPE_ASCII_7BIT,
         [](const std::u16string &t) { return kUtf8Signature + Utf8(t); }, 3},
        {"4004 EF BB BF (UTF-8 by signature)", VW_TYPE_ASCII_8BIT,
         [](const std::u16string &t) { return kUtf8Signature + Utf8(t); }, 3},
    };
}

}  // namespace vstest

#endif
