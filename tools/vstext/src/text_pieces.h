/*
 * text_pieces.h - "vstext text" for large files: a plain file read in pieces
 * on every core (--jobs), and any file over 4 GiB read through consecutive
 * windows.  The text is what one sequential stream gives, byte for byte.
 */
#ifndef VSTEXT_TEXT_PIECES_H
#define VSTEXT_TEXT_PIECES_H

#include <optional>
#include <string>

#include "commands.h"
#include "fd_sink.h"
#include "type_choice.h"
#include "vs_text/hostkit/library.h"

namespace vstext_cli {

// Files at least this large are read in pieces when more than one job may run.
constexpr uint64_t kPiecesFrom = 16u << 20;

// Writes the text of file when it is large enough to be read in pieces or
// too large for one stream; true when written, false when the sink failed,
// nullopt when the file is for the ordinary single stream.  Throws
// CommandError naming the file.
std::optional<bool> WriteTextOfLargeFile(const std::string &file, const TypeRequest &request,
                                         const vs_text::hostkit::FilterLibrary &library,
                                         const TextOptions &options, FdSink &sink);

}  // namespace vstext_cli

#endif
