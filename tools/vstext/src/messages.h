/*
 * messages.h - how vstext reports: one line per problem on standard error,
 * "vstext: " and the message, and names quoted so that no byte of a hostile
 * name can act on the terminal.
 */
#ifndef VSTEXT_MESSAGES_H
#define VSTEXT_MESSAGES_H

#include <stdexcept>
#include <string>
#include <string_view>

namespace vs_text::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a file, the library or the output failed
inline constexpr int kExitUsage = 2;    // the command line was wrong

// A failure of one command or one file; the message names the file and the
// cause, without the "vstext: " prefix.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 'name' in single quotes, with control characters, DEL, quotes and
// backslashes written as \xNN.
std::string Quote(std::string_view name);

// text with its control characters, DEL and bytes that are no UTF-8
// written as \xNN: a message that may hold what a user typed, safe to show.
std::string Printable(std::string_view text);

// Writes "vstext: message" and a newline to standard error.
void ReportError(std::string_view message);

}  // namespace vs_text::cli

#endif
