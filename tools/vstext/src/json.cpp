/*
 * json.cpp - JSON string literals.  Bytes that are not well-formed UTF-8
 * (a file name can hold any) become U+FFFD, so the output is always JSON.
 */
#include "json.h"

#include <cstdio>

#include "utf8_text.h"

namespace vstext_cli {

namespace {

// Printable ASCII that JSON takes as it is: the bulk of any text.
bool IsPlainByte(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

}  // namespace

void AppendJsonEscaped(std::string &out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t plain = i;
        while (plain < text.size() && IsPlainByte(static_cast<unsigned char>(text[plain]))) ++plain;
        if (plain > i) {
            out.append(text.data() + i, plain - i);
            i = plain;
            continue;
        }
        size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            out += "\\uFFFD";
            ++i;
            continue;
        }
        std::string_view sequence = text.substr(i, length);
        i += length;
        if (sequence == "\"") out += "\\\"";
        else if (sequence == "\\") out += "\\\\";
        else if (sequence == "\n") out += "\\n";
        else if (sequence == "\t") out += "\\t";
        else if (sequence == "\r") out += "\\r";
        else if (length == 1 && IsControlSequence(sequence)) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(sequence[0]));
            out += escape;
        } else {
            out += sequence;
        }
    }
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

}  // namespace vstext_cli
