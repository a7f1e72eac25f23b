/*
 * error.h - how the reading route fails: one exception type whose message
 * names the file and the cause, with the file and the system's errno kept
 * apart for callers that map them (the Python module raises
 * FileNotFoundError, PermissionError, ... from them).
 *
 * Names in messages are quoted so that no byte of a hostile name can act
 * on a terminal.
 */
#ifndef VS_TEXT_READING_ERROR_H
#define VS_TEXT_READING_ERROR_H

#include <stdexcept>
#include <string>
#include <string_view>

namespace vs_text::hostkit {
class FileError;
}

namespace vs_text::reading {

class ReadingError : public std::runtime_error {
public:
    // message: the whole message, naming the file and the cause ("cannot
    // open 'a.txt': No such file or directory"); file: the file as named,
    // "" when no one file is the cause (an unknown --type); error: the errno
    // value when the system is the cause, else 0.
    explicit ReadingError(const std::string &message, std::string file = {}, int error = 0)
        : std::runtime_error(message), file_(std::move(file)), error_(error) {}
    const std::string &file() const { return file_; }
    int error() const { return error_; }

private:
    std::string file_;
    int error_;
};

// "WHAT 'NAME': CAUSE" for a FileError about the file shown as name
// ("cannot read", "cannot open"), with its errno.
ReadingError FileFailure(const std::string &what, const std::string &name, const hostkit::FileError &cause);

// The cause an exception gives in a message: "out of memory" for
// std::bad_alloc, the system's text for std::system_error (a thread that
// could not be made), else what().
std::string CauseOf(const std::exception &e);

// 'name' in single quotes, with control characters, DEL, quotes,
// backslashes and bytes that are not UTF-8 written as \xNN.
std::string Quote(std::string_view name);

// text with control characters and bytes that are not UTF-8 written as
// \xNN, for a message that shows text from elsewhere (a library's).
std::string Printable(std::string_view text);

}  // namespace vs_text::reading

#endif
