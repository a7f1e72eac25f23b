/*
 * json.cpp - JSON string literals.  Bytes that are not well-formed UTF-8
 * (a file name can hold any) become U+FFFD, so the output is always JSON.
 */
#include "vs_text/reading/json.h"

#include <array>
#include <cstdint>
#include <cstdio>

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

}  // namespace

// Runs of bytes that need nothing are copied whole: the bulk of any text.
void AppendJsonEscaped(std::string &out, std::string_view text) {
    const char *p = text.data();
    size_t n = text.size(), i = 0, run = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        uint8_t kind = kByteClass[c];
        if (kind == 0) {
            ++i;
            continue;
        }
        out.append(p + run, i - run);
        if (kind == 1) {
            AppendEscape(out, c);
            ++i;
        } else {
            size_t length = Utf8SequenceAt(text, i);
            if (length == 0) {
                out += "\\uFFFD";
                ++i;
            } else {
                out.append(p + i, length);
                i += length;
            }
        }
        run = i;
    }
    out.append(p + run, n - run);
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
