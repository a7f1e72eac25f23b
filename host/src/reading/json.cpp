/*
 * json.cpp - JSON string literals.  Bytes that are not well-formed UTF-8
 * (a file name can hold any) become U+FFFD, so the output is always JSON.
 */
#include "vs_text/reading/json.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// True when none of eight bytes needs anything: no control byte, quote,
// backslash or DEL among them, nor (unless the text is known to be valid
// UTF-8) a byte above 0x7F.  (x - n) & ~x & high has a byte's high bit set
// for some byte of x below n, when there is one.
template <bool kValidUtf8>
bool PlainWord(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto below = [](uint64_t w, uint64_t n) { return (w - kOnes * n) & ~w & kHigh; };
    return ((kValidUtf8 ? 0 : x & kHigh) | below(x, 0x20) | below(x ^ (kOnes * '"'), 1) |
            below(x ^ (kOnes * '\\'), 1) | below(x ^ (kOnes * 0x7F), 1)) == 0;
}

// What byte c of a text needs (kByteClass), a multi-byte sequence of a text
// known to be valid UTF-8 nothing.
template <bool kValidUtf8>
uint8_t ClassOf(unsigned char c) {
    const uint8_t kind = kByteClass[c];
    return kValidUtf8 && kind == 2 ? 0 : kind;
}

// Runs of bytes that need nothing are copied whole: the bulk of any text,
// looked at eight bytes at a time.
template <bool kValidUtf8>
void Escape(std::string &out, std::string_view text) {
    const char *p = text.data();
    const size_t n = text.size();
    size_t i = 0, run = 0;
    while (i < n) {
        for (uint64_t word; i + sizeof word <= n; i += sizeof word) {
            std::memcpy(&word, p + i, sizeof word);
            if (!PlainWord<kValidUtf8>(word)) break;
        }
        // The byte that needs something, within the next eight.
        const size_t stop = std::min(n, i + sizeof(uint64_t));
        while (i < stop && ClassOf<kValidUtf8>(static_cast<unsigned char>(p[i])) == 0) ++i;
        if (i == stop) continue;
        const unsigned char c = static_cast<unsigned char>(p[i]);
        size_t length = 0;
        if (kByteClass[c] == 2 && (length = Utf8SequenceAt(text, i)) != 0) {
            i += length;  // a well-formed sequence stays in the run
            continue;
        }
        out.append(p + run, i - run);
        if (length == 0 && kByteClass[c] == 2)
            out += "\\uFFFD";
        else
            AppendEscape(out, c);
        run = ++i;
    }
    out.append(p + run, n - run);
}

}  // namespace

void AppendJsonEscaped(std::string &out, std::string_view text) { Escape<false>(out, text); }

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
    Escape<true>(out, utf8);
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
