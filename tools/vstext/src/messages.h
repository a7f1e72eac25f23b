/*
 * messages.h - how vstext reports: one line per problem on standard error,
 * "vstext: " and the message, and names quoted so that no byte of a hostile
 * name can act on the terminal (the reading route's Quote).
 */
#ifndef VSTEXT_MESSAGES_H
#define VSTEXT_MESSAGES_H

#include <stdexcept>
#include <string>
#include <string_view>

#include "vs_text/reading/error.h"

namespace vs_text::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a file, the library or the output failed
inline constexpr int kExitUsage = 2;    // the command line was wrong

// A failure of one command; the message names the file and the cause,
// without the "vstext: " prefix.  Failures of the reading route are
// vs_text::reading::ReadingError, reported the same way.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using vs_text::reading::Printable;
using vs_text::reading::Quote;
using vs_text::reading::ReadingError;

// Writes "vstext: message" and a newline to standard error.
void ReportError(std::string_view message);

// Reports a failure that ended a command and returns kExitFailure.  The
// errors of the command and the reading route name their file themselves;
// anything else (memory or threads that ran out) is said after what, which
// names the work it stopped: "cannot read 'big.eml': out of memory".
int ReportFailure(const std::string &what, const std::exception &e);

// An input as messages name it: "standard input" for "-", else quoted.
std::string QuotedInput(const std::string &argument);

}  // namespace vs_text::cli

#endif
