/*
 * session.h - what every subcommand does around its reading: load the
 * filter, turn the common options into the reading route's settings, open
 * and close its output.
 */
#ifndef VSTEXT_SESSION_H
#define VSTEXT_SESSION_H

#include <memory>

#include "commands.h"
#include "vs_text/hostkit/buffered_writer.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/reading/document_reader.h"

namespace vs_text::cli {

// Throws CommandError.
std::unique_ptr<vs_text::hostkit::FilterLibrary> LoadFilter(const CommonOptions &options);

// --type and --chunk as the route's settings.  Throws ReadingError for a
// type the filter does not list.
vs_text::reading::ReadSettings SettingsOf(const CommonOptions &options, const vs_text::hostkit::FilterLibrary &library);

// The writer of a command's output: standard output for "", else the file
// path names, created or truncated.  Throws CommandError.
std::unique_ptr<vs_text::hostkit::BufferedWriter> OpenOutput(const std::string &path);

// Writes out and closes it; throws CommandError naming the output when any
// of it was lost.
void CloseOutput(vs_text::hostkit::BufferedWriter &writer);

}  // namespace vs_text::cli

#endif
