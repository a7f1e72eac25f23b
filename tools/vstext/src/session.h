/*
 * session.h - what every subcommand does before it reads: load the filter,
 * and turn the common options into the reading route's settings.
 */
#ifndef VSTEXT_SESSION_H
#define VSTEXT_SESSION_H

#include <memory>

#include "commands.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/reading/document_reader.h"

namespace vs_text::cli {

// Throws CommandError.
std::unique_ptr<vs_text::hostkit::FilterLibrary> LoadFilter(const CommonOptions &options);

// --type and --chunk as the route's settings.  Throws ReadingError for a
// type the filter does not list.
vs_text::reading::ReadSettings SettingsOf(const CommonOptions &options, const vs_text::hostkit::FilterLibrary &library);

}  // namespace vs_text::cli

#endif
