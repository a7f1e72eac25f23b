/*
 * session.h - what every subcommand does before and around reading a file:
 * load the filter, open the input, choose its type, open a Document.
 */
#ifndef VSTEXT_SESSION_H
#define VSTEXT_SESSION_H

#include <memory>
#include <string>

#include "commands.h"
#include "input.h"
#include "type_choice.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/prefixed_io.h"

namespace vs_text::cli {

// Throws CommandError.
std::unique_ptr<vs_text::hostkit::FilterLibrary> LoadFilter(const CommonOptions &options);

vs_text::hostkit::ReadPolicy PolicyOf(const CommonOptions &options);

// An input file, the type it is read as, and its open stream.
struct Session {
    InputFile input;
    TypeChoice type;
    // For UTF-16 without a mark read as little-endian: the file behind FF FE.
    std::unique_ptr<vs_text::hostkit::PrefixedIo> marked;
    std::unique_ptr<vs_text::hostkit::Document> document;
};

// Opens the file and chooses its type; no stream yet.  Throws CommandError
// naming the file.
Session OpenInputSession(const std::string &argument, const TypeRequest &request,
                         const vs_text::hostkit::FilterLibrary &library);

// The object a stream over the whole file reads (the file, or it behind a
// byte-order mark the type calls for).  Throws CommandError for a file over
// 4 GiB, which is read through windows instead.
IoObject *WholeFileInput(Session &session);

// Opens a stream over io (the whole file, or a window of it) with handler
// receiving the output.  Throws CommandError naming the file.
std::unique_ptr<vs_text::hostkit::Document> OpenDocument(const Session &session, IoObject *io,
                                                         const vs_text::hostkit::FilterLibrary &library,
                                                         vs_text::hostkit::OutputHandler &handler);

// Both: the file and its stream over the whole file, with handler receiving
// the output.  Throws CommandError naming the file.
Session OpenSession(const std::string &argument, const TypeRequest &request,
                    const vs_text::hostkit::FilterLibrary &library,
                    vs_text::hostkit::OutputHandler &handler);

}  // namespace vs_text::cli

#endif
