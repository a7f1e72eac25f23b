/*
 * input.h - the files vstext reads: a path as the user named it, or "-" for
 * standard input (copied to an unnamed temporary file unless it already is
 * an ordinary file, since the filter seeks).
 */
#ifndef VSTEXT_INPUT_H
#define VSTEXT_INPUT_H

#include <memory>
#include <string>

#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/file_window.h"

namespace vs_text::cli {

struct InputFile {
    // The stream the filter reads; for a file over 4 GiB only its start, for
    // choosing the type (the file is then read through windows of whole).
    std::unique_ptr<vs_text::hostkit::FileIo> file;
    std::string displayName;  // the argument, or "standard input"
    // The name the filter gets: the base name of the path, so that the names
    // of part files it derives are bare names beside this file; "" for
    // standard input, which has no part files.
    std::string filterName;
    // The whole ordinary file, of any size, for windows and pieces; null for
    // a stream copied from standard input or a pipe.
    std::shared_ptr<vs_text::hostkit::LargeFile> whole;
};

// Throws CommandError with a message that names the file and the cause.
// A file over 4 GiB is refused unless the caller reads through windows
// (anySize).
InputFile OpenInput(const std::string &argument, bool anySize = false);

// An ordinary file already open (its name() is the path), as OpenInput
// with anySize gives it, without opening it again.
InputFile OpenedInput(std::shared_ptr<vs_text::hostkit::LargeFile> file);

// True when the filter cannot read the input as one stream.
bool OverOneStream(const InputFile &input);

}  // namespace vs_text::cli

#endif
