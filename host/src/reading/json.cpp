/*
 * json.cpp - JSON string literals.  Bytes that are not well-formed UTF-8
 * (a file name can hold any) become U+FFFD, so the output is always JSON.
 */
#include "vs_text/reading/json.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vs_text/reading/utf8_text.h"

namespace vs_text::reading {

namespace {

// What a byte needs: 0 taken as it is, 1 an escape, 2 the start of a
// multi-byte sequence (or a byte that begins none).
constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = c < 0x20 || c == 0x7F || c == '"' || c == '\\' ? 1 : c >= 0x80 ? 2 : 0;
    return t;
}();

void AppendEscape(std::string &out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\n': out += "\\n"; return;
        case '\t': out += "\\t"; return;
        case '\r': out += "\\r"; return;
        default: {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        }
    }
}

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighs = 0x8080808080808080;

// The bytes of word (in memory order, least significant first) below 0x20,
// DEL, '"', '\\' or above 0x7F, the bytes of kByteClass 1 or 2, as their
// bit 7.  A byte b is below k (k <= 0x80) when b - k sets bit 7 while b's
// own bit 7 is clear; a byte equal to c is one below 1 in word ^ c.  A
// byte that is below borrows from the bytes after it, which may then show
// falsely; the bytes before the first that shows are never touched, so the
// lowest bit set is always the first byte that needs a look.
constexpr uint64_t Below(uint64_t word, uint64_t k) { return (word - kOnes * k) & ~word; }
constexpr uint64_t LookMask(uint64_t word) {
    return (Below(word, 0x20) | Below(word ^ (kOnes * '"'), 1) | Below(word ^ (kOnes * '\\'), 1) |
            Below(word ^ (kOnes * 0x7F), 1) | word) &
           kHighs;
}

}  // namespace

// Runs of bytes that need nothing, well-formed sequences among them, are
// copied whole: the bulk of any text.  Eight bytes at a time are tested for
// the first that needs a look.
void AppendJsonEscaped(std::string &out, std::string_view text) {
    const char *p = text.data();
    const size_t n = text.size();
    size_t i = 0, run = 0;
    while (i < n) {
        if (n - i >= sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            const uint64_t look = LookMask(word);
            if (look == 0) {
                i += sizeof word;
                continue;
            }
            i += std::countr_zero(look) / 8;
        }
        unsigned char c = static_cast<unsigned char>(p[i]);
        uint8_t kind = kByteClass[c];
        if (kind == 0) {
            ++i;
            continue;
        }
        // A well-formed sequence stays in the run: only escapes and
        // malformed bytes end it.
        size_t length = kind == 2 ? Utf8SequenceAtQuickly(text, i) : 0;
        if (length != 0) {
            i += length;
            continue;
        }
        out.append(p + run, i - run);
        if (kind == 1)
            AppendEscape(out, c);
        else
            out += "\\uFFFD";
        run = ++i;
    }
    out.append(p + run, n - run);
}

namespace {

// The bytes of word that need an escape (below 0x20, DEL, '"', '\\'), as
// their bit 7; bytes above 0x7F need nothing in valid UTF-8.  As in
// LookMask, the lowest bit set is the first such byte.
constexpr uint64_t EscapeMask(uint64_t word) {
    return (Below(word, 0x20) | Below(word ^ (kOnes * '"'), 1) | Below(word ^ (kOnes * '\\'), 1) |
            Below(word ^ (kOnes * 0x7F), 1)) &
           kHighs;
}

// The offset from i of the first byte of text that needs an escape, or the
// text's size: sixteen bytes at a time where the processor has SSE2, else
// eight.
size_t NextEscape(std::string_view text, size_t i) {
    const char *p = text.data();
    const size_t n = text.size();
#if defined(__SSE2__)
    const __m128i controls = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                  del = _mm_set1_epi8(0x7F);
    for (; n - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, controls), v);  // v <= 0x1F, unsigned
        const __m128i hit = _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(v, quote)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, del)));
        if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (; n - i >= sizeof(uint64_t); i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        if (const uint64_t mask = EscapeMask(word)) return i + std::countr_zero(mask) / 8;
    }
    for (; i < n; ++i)
        if (kByteClass[static_cast<unsigned char>(p[i])] == 1) return i;
    return n;
}

// Text known to be valid UTF-8 needs no look at its sequences: only the
// bytes that are escaped end a run (a record's body, whose lines end it
// every few dozen bytes).
void AppendValidUtf8Escaped(std::string &out, std::string_view utf8) {
    size_t run = 0;
    for (size_t i = NextEscape(utf8, 0); i < utf8.size(); i = NextEscape(utf8, run)) {
        out.append(utf8.data() + run, i - run);
        AppendEscape(out, static_cast<unsigned char>(utf8[i]));
        run = i + 1;
    }
    out.append(utf8.data() + run, utf8.size() - run);
}

}  // namespace

void AppendValidUtf8JsonString(std::string &out, std::string_view utf8) {
#ifndef NDEBUG
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : Utf8SequenceAt(utf8, i);
        assert(length != 0 && "text said to be valid UTF-8 is not");
        i += length;
    }
#endif
    out.reserve(out.size() + utf8.size() + utf8.size() / 16 + 2);
    out += '"';
    AppendValidUtf8Escaped(out, utf8);
    out += '"';
}

void AppendJsonString(std::string &out, std::string_view text) {
    out += '"';
    AppendJsonEscaped(out, text);
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

}  // namespace vs_text::reading
