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
#include "session.h"
#include "type_choice.h"
#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/mail_view.h"
#include "vs_text/hostkit/piece_reader.h"

namespace vs_text::cli {

// Files at least this large are read in pieces when more than one job may run.
constexpr uint64_t kPiecesFrom = 16u << 20;

// Writes the text of the session's file when it is large enough to be read
// in pieces or too large for one stream; true when written, false when the
// sink failed, nullopt when the file is for the ordinary single stream.
// Throws CommandError naming the file.
std::optional<bool> WriteTextOfLargeFile(const Session &session, const vs_text::hostkit::FilterLibrary &library,
                                         const TextOptions &options, FdSink &sink);

// Reads source (named displayName in errors) in pieces as type fileId, its
// text going to sink (null: none): the host kit's piece reader.  Throws
// CommandError naming the file.
vs_text::hostkit::PieceResult ReadInPieces(const vs_text::hostkit::FilterLibrary &library,
                                           std::shared_ptr<const vs_text::hostkit::ByteSource> source, int fileId,
                                           const std::string &filterName, const std::string &displayName,
                                           vs_text::hostkit::TextSink *sink,
                                           const vs_text::hostkit::PieceOptions &options);

// What info and attachments need of a plain file over 4 GiB.
struct PlainFile {
    uint32_t charSet = 0;
    vs_text::hostkit::MailFields mail;
    std::vector<vs_text::hostkit::WindowMarker> markers;  // each with the window it was reported in
};

// Reads the session's plain file (over 4 GiB) through consecutive windows,
// in pieces on every core.  Throws CommandError naming the file.
PlainFile ReadPlainFileInPieces(const Session &session, const vs_text::hostkit::FilterLibrary &library);

// The window of source that begins at start, as long as a stream can be.
vs_text::hostkit::FileWindow WindowAt(std::shared_ptr<const vs_text::hostkit::ByteSource> source, uint64_t start);

// The same over the session's file.
vs_text::hostkit::FileWindow WindowAt(const Session &session, uint64_t start);

// A marker as an attachment to open: its position within its window.
vs_text::hostkit::MailAttachment AttachmentOf(const vs_text::hostkit::WindowMarker &marker);

}  // namespace vs_text::cli

#endif
