/*
 * session.h - what every subcommand does around its reading: load the
 * filter, turn the common options into the reading route's settings, open
 * and close its output.
 */
#ifndef VSTEXT_SESSION_H
#define VSTEXT_SESSION_H

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The device and inode of the file at path; nullopt when there is none.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string &path);

// Writing a command's output over one of its inputs would destroy it:
// throws CommandError when output is one of them ("-" is none).
void RefuseOutputOverInputs(const std::vector<std::string> &inputs, const std::string &output);

}  // namespace vs_text::cli

#endif
