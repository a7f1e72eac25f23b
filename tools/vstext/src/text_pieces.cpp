/*
 * text_pieces.cpp - choosing between one stream and pieces for "vstext
 * text", and handing a large file to the host kit's piece reader.
 */
#include "text_pieces.h"

#include <algorithm>

#include "input.h"
#include "mail_reading.h"
#include "messages.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/piece_reader.h"

namespace vs_text::cli {

using vs_text::hostkit::PieceOptions;

// Decides whether a file is read in pieces, and reads it so. WriteTextOfLargeFile sends the text
// to a sink, while ReadPlainFileInPieces passes none and keeps only the character set, mail fields
// and markers; both go through ReadInPieces, which names the file in its errors. A marker's
// position counts from its window, so AttachmentOf keeps the window's start, from which WindowAt
// can build that window again.
std::optional<bool> WriteTextOfLargeFile(const Session &session, const vs_text::hostkit::FilterLibrary &library,
                                         const TextOptions &options, FdSink &sink) {
    // Only an ordinary file is read in pieces: a pipe would be used up here.
    const InputFile &input = session.input;
    if (!input.whole) return std::nullopt;
    // A chosen piece size lowers or raises the threshold to two pieces: with 1 MiB pieces, files
    // from 2 MiB on qualify. Without one it is 16 MiB.
    const uint64_t from = options.pieceSize != 0 ? 2 * options.pieceSize : kPiecesFrom;
    // Only a job count of exactly 1 rules pieces out, so 0 still allows them.
    const bool inPieces = options.jobs != 1 && options.chunk == 0 && input.whole->size() >= from;
    // A file too large for one stream goes on even with one job or a chunk set, since the single
    // stream could not take it whole.
    if (!inPieces && !OverOneStream(input)) return std::nullopt;
    if (ReadsAsMail(session.type)) return std::nullopt;  // message by message, through the mail view
    PieceOptions pieces;
    pieces.jobs = options.jobs;
    pieces.charSet = session.type.charSetId;
    // Zero means no size was asked for, so the default in PieceOptions stays.
    if (options.pieceSize != 0) pieces.pieceSize = options.pieceSize;
    return ReadInPieces(library, input.whole, session.type.fileId, input.filterName, input.displayName, &sink, pieces)
        .complete;
}

vs_text::hostkit::PieceResult ReadInPieces(const vs_text::hostkit::FilterLibrary &library,
                                           std::shared_ptr<const vs_text::hostkit::ByteSource> source, int fileId,
                                           const std::string &filterName, const std::string &displayName,
                                           vs_text::hostkit::TextSink *sink, const PieceOptions &options) {
    try {
        return vs_text::hostkit::WriteTextInPieces(library, std::move(source), fileId, filterName, sink, options);
    } catch (const vs_text::hostkit::DocumentError &e) {
        throw CommandError("cannot read " + Quote(displayName) + ": " + e.what());
    } catch (const vs_text::hostkit::FileError &e) {
        throw CommandError("cannot read " + Quote(displayName) + ": " + e.what());
    }
}

PlainFile ReadPlainFileInPieces(const Session &session, const vs_text::hostkit::FilterLibrary &library) {
    PieceOptions pieces;
    pieces.jobs = 0;
    pieces.charSet = session.type.charSetId;
    auto result = ReadInPieces(library, WindowSource(session), session.type.fileId, session.input.filterName,
                               session.input.displayName, nullptr, pieces);
    return {result.charSet, result.mail, std::move(result.markers)};
}

vs_text::hostkit::FileWindow WindowAt(const Session &session, uint64_t start) {
    return WindowAt(WindowSource(session), start);
}

vs_text::hostkit::FileWindow WindowAt(std::shared_ptr<const vs_text::hostkit::ByteSource> source, uint64_t start) {
    // The start must not lie past the end of the source: the difference is unsigned and would wrap
    // to a huge value, leaving kMaxLength as the length. Near the end the window is just what
    // remains.
    return vs_text::hostkit::FileWindow(source, start,
                                        std::min(source->size() - start, vs_text::hostkit::FileWindow::kMaxLength));
}

vs_text::hostkit::MailAttachment AttachmentOf(const vs_text::hostkit::WindowMarker &m) {
    vs_text::hostkit::MailAttachment a;
    a.index = m.marker.index;
    a.name = m.marker.name;
    a.embedded = true;
    a.position = m.marker.position;
    a.flags = m.marker.flags;
    a.windowStart = m.windowStart;
    return a;
}

}  // namespace vs_text::cli
