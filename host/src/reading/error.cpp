/*
 * error.cpp - quoting names and the messages of file failures.
 */
#include "vs_text/reading/error.h"

#include <cstdio>
#include <new>
#include <system_error>

#include "vs_text/hostkit/descriptors.h"
#include "vs_text/reading/utf8_text.h"

namespace vs_text::reading {

namespace {

// Quote and Printable share Escaped, which splits text into UTF-8 sequences and sends those that
// must not appear raw here, byte by byte.
void AppendEscaped(std::string &out, std::string_view bytes) {
    for (char c : bytes) {
        char escape[5];
        // Without the cast, a signed char 0x80 would format as FFFFFF80 and be cut to \xFF.
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
        out += escape;
    }
}

// text with the sequences escape picks, and bytes that are no UTF-8, as \xNN.
template <typename Pick>
std::string Escaped(std::string_view text, Pick escape) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t length = Utf8SequenceAt(text, i);
        // An invalid byte is taken alone, so the loop still advances and resumes at the next byte.
        std::string_view sequence = text.substr(i, length == 0 ? 1 : length);
        if (length == 0 || escape(sequence))
            AppendEscaped(out, sequence);
        else
            out += sequence;
        i += sequence.size();
    }
    return out;
}

}  // namespace

// Only the message quotes the name; the error also carries it raw.
ReadingError FileFailure(const std::string &what, const std::string &name, const hostkit::FileError &cause) {
    return ReadingError(what + " " + Quote(name) + ": " + cause.what(), name, cause.error());
}

std::string CauseOf(const std::exception &e) {
    if (dynamic_cast<const std::bad_alloc *>(&e)) return "out of memory";
    // Takes the code's message alone, since what() may add context.
    if (const auto *system = dynamic_cast<const std::system_error *>(&e)) return system->code().message();
    return e.what();
}

std::string Quote(std::string_view name) {
    // Escaping the quote and backslash keeps the result unambiguous: it's becomes 'it\x27s'.
    return "'" + Escaped(name, [](std::string_view s) { return IsControlSequence(s) || s == "'" || s == "\\"; }) + "'";
}

std::string Printable(std::string_view text) { return Escaped(text, IsControlSequence); }

}  // namespace vs_text::reading
