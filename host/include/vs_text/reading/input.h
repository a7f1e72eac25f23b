/*
 * input.h - the inputs the reading route reads: a path as the user named
 * it, "-" for standard input, an ordinary file already open, or a copy of
 * bytes (an attachment read as a document, bytes handed over in memory).
 *
 * Every input is opened into one form: the whole of its bytes as a
 * LargeFile of any size, and a FileIo over its first 4 GiB for the filter,
 * sharing the same descriptor.  Standard input, a pipe or a device is first
 * copied to an unnamed temporary file, since the filter seeks.  A folder
 * is an error.
 */
#ifndef VS_TEXT_READING_INPUT_H
#define VS_TEXT_READING_INPUT_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "vs_text/hostkit/byte_source.h"
#include "vs_text/hostkit/file_io.h"

namespace vs_text::reading {

// The name an input is shown by when it is standard input.
inline constexpr const char *kStandardInputName = "standard input";

struct OpenedInput {
    // Every byte of the input, of any size: the ordinary file itself, or the
    // copy of standard input or a pipe.
    std::shared_ptr<vs_text::hostkit::LargeFile> whole;
    // The stream the filter reads over the whole input; for an input over
    // 4 GiB only its start, for choosing the type (the input is then read
    // through windows of whole).  It finds part files beside a named file.
    std::unique_ptr<vs_text::hostkit::FileIo> file;
    std::string displayName;  // the argument, or "standard input"
    // The name the filter gets: the base name of the path, so that the names
    // of part files it derives are bare names beside this file; "" for a
    // copy, which has no part files.
    std::string filterName;
    // A copy of standard input, a pipe or bytes handed over, not a file of
    // the user's.
    bool copy = false;

    // True when the filter cannot read the input as one stream.
    bool overOneStream() const { return whole->size() > vs_text::hostkit::FileIo::kMaxSize; }
};

// Opens a path, or "-" for standard input.  A copy of standard input, a
// pipe or a device stops at the limits (the copy's cut() says so).  Throws
// ReadingError with a message that names the input and the cause.
OpenedInput OpenInput(const std::string &argument, const vs_text::hostkit::SpoolLimits &limits = {});

// The limits of a copy of a stream for a document read under --max-size
// and --timeout (0: none): the timeout counts from now.
vs_text::hostkit::SpoolLimits CopyLimits(uint64_t maxSize, std::chrono::milliseconds timeout);

// A time limit given in seconds (--timeout, timeout=), rounded to the
// nearest millisecond, as every front end takes it.
std::chrono::milliseconds TimeoutOf(double seconds);

// An ordinary file already open (its name() is the path it is shown by).
OpenedInput OpenedInputOf(std::shared_ptr<vs_text::hostkit::LargeFile> file);

// The copy of some bytes in an unnamed file (standard input, an
// attachment), shown as displayName: it has no part files beside it.
OpenedInput OpenedCopy(std::shared_ptr<vs_text::hostkit::LargeFile> copy, std::string displayName);

}  // namespace vs_text::reading

#endif
