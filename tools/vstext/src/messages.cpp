/*
 * messages.cpp - quoting names and writing error lines.
 */
#include "messages.h"

#include <cstdio>

#include "utf8_text.h"

namespace vs_text::cli {

namespace {

// Prepares what goes on an error line: a name is walked one UTF-8 sequence at a time, printable
// text is copied and the rest is spelled out byte by byte, so a tab becomes \x09.
void AppendEscaped(std::string &out, std::string_view bytes) {
    for (char c : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
        out += escape;
    }
}

}  // namespace

std::string Quote(std::string_view name) {
    std::string quoted = "'";
    for (size_t i = 0; i < name.size();) {
        size_t length = Utf8SequenceAt(name, i);
        // A length of 0 means a malformed byte; it is escaped alone and the scan resumes at the
        // very next byte.
        std::string_view sequence = name.substr(i, length == 0 ? 1 : length);
        if (length == 0 || IsControlSequence(sequence) || sequence == "'" || sequence == "\\")
            AppendEscaped(quoted, sequence);
        else
            quoted += sequence;
        i += sequence.size();
    }
    return quoted + "'";
}

void ReportError(std::string_view message) {
    std::fprintf(stderr, "vstext: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

}  // namespace vs_text::cli
