/*
 * error.cpp - quoting names and the messages of file failures.
 */
#include "vs_text/reading/error.h"

#include <cstdio>

#include "vs_text/hostkit/descriptors.h"
#include "vs_text/reading/utf8_text.h"

namespace vs_text::reading {

namespace {

void AppendEscaped(std::string &out, std::string_view bytes) {
    for (char c : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
        out += escape;
    }
}

}  // namespace

ReadingError FileFailure(const std::string &what, const std::string &name, const hostkit::FileError &cause) {
    return ReadingError(what + " " + Quote(name) + ": " + cause.what(), name, cause.error());
}

std::string Quote(std::string_view name) {
    std::string quoted = "'";
    for (size_t i = 0; i < name.size();) {
        size_t length = Utf8SequenceAt(name, i);
        std::string_view sequence = name.substr(i, length == 0 ? 1 : length);
        if (length == 0 || IsControlSequence(sequence) || sequence == "'" || sequence == "\\")
            AppendEscaped(quoted, sequence);
        else
            quoted += sequence;
        i += sequence.size();
    }
    return quoted + "'";
}

}  // namespace vs_text::reading
