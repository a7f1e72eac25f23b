/*
 * messages.cpp - writing error lines.
 */
#include "messages.h"

#include <cstdio>

#include "vs_text/reading/input.h"

namespace vs_text::cli {

// Turns a failure into one line on standard error and an exit code: ReportFailure chooses the
// wording and leaves the writing to ReportError.
void ReportError(std::string_view message) {
    // The precision limits how much is printed, since a string_view need not end in a zero byte.
    std::fprintf(stderr, "vstext: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

int ReportFailure(const std::string &what, const std::exception &e) {
    if (dynamic_cast<const CommandError *>(&e) || dynamic_cast<const ReadingError *>(&e))
        ReportError(e.what());
    else
        ReportError(what + ": " + vs_text::reading::CauseOf(e));
    return kExitFailure;
}

std::string QuotedInput(const std::string &argument) {
    return argument == "-" ? std::string(vs_text::reading::kStandardInputName) : Quote(argument);
}

}  // namespace vs_text::cli
