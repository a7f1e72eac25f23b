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

namespace vstext_cli {

struct InputFile {
    std::unique_ptr<vs_text::hostkit::FileIo> file;
    std::string displayName;  // the argument, or "standard input"
    // The name the filter gets: the base name of the path, so that the names
    // of part files it derives are bare names beside this file; "" for
    // standard input, which has no part files.
    std::string filterName;
};

// Throws CommandError with a message that names the file and the cause.
InputFile OpenInput(const std::string &argument);

}  // namespace vstext_cli

#endif
