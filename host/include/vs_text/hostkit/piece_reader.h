/*
 * piece_reader.h - the text of one large file, read in pieces: on every core
 * at once, and past the 4 GiB a single stream can reach.
 *
 * The file is cut into pieces that begin at line starts (just after a line
 * feed that no carriage return follows).  Each piece is read by a stream of
 * its own through a FileWindow that begins at the piece, with the state a
 * stream is expected to have at a line start: the save area of the file's
 * first stream once it has read past its mail-header lines.  A stream reads
 * to the start of the next piece.  Its piece is accepted only if the stream
 * before it stopped exactly there, after a line end, with a save area equal
 * (positions and the instance's own address aside) to the one the piece
 * started from; otherwise the piece is read again in sequence, going on
 * from the previous stream's save area through a window that begins where
 * that stream stopped.  The text is therefore the text one sequential
 * stream gives, byte for byte: an encoded block, a MIME header or a
 * multipart preamble across a boundary, a line cut at the size limit or a
 * double-byte pair completed across a line end all fail the check and are
 * read in sequence.
 *
 * With one job, or for a stream that cannot be read in pieces at once
 * (UTF-16, EBCDIC, mail), the same chain runs in sequence only: a file over
 * 4 GiB is read as consecutive windows, each stream going on from the save
 * area of the one before.  Memory stays bounded whatever the file's size:
 * a stream read in order writes to the sink as it goes, through its
 * collector's buffer, and the text of pieces read ahead is held in blocks
 * of a budget that does not grow with the number of threads (the piece next
 * in line never waits for it).
 */
#ifndef VS_TEXT_HOSTKIT_PIECE_READER_H
#define VS_TEXT_HOSTKIT_PIECE_READER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::hostkit {

struct PieceOptions {
    unsigned jobs = 1;                    // threads reading pieces at once; 0: one per core
    uint64_t pieceSize = 1u << 20;        // bytes per piece before it moves to a line start
    uint64_t windowStep = 1ull << 30;     // bytes per window of the sequential chain
    uint32_t charSet = 0;                 // the set to read the text in (Document::convertIn); 0: the filter's
};

struct PieceStats {
    uint64_t pieces = 0;    // pieces the file was cut into
    uint64_t accepted = 0;  // pieces after the first read on their own and accepted
    uint64_t reread = 0;    // pieces read again in sequence (the check failed)
    bool parallel = false;  // false: the stream could only be read in sequence
};

// An attachment marker with the window it was reported in: marker.position
// is relative to the window, sourceOffset() is the place in the whole file.
struct WindowMarker {
    AttachmentMarker marker;
    uint64_t windowStart = 0;
    uint64_t sourceOffset() const { return windowStart + marker.position; }
};

// What reading a file in pieces gave besides its text.
struct PieceResult {
    PieceStats stats;
    bool complete = true;                // false when the sink failed and reading stopped
    MailFields mail;                     // the mail fields of the file's first lines
    uint32_t charSet = 0;                // the character set the stream is in
    std::vector<WindowMarker> markers;   // in the order of the stream
};

// Writes the text of source, read as file type fileId, to sink: what one
// sequential Document and TextCollector give, byte for byte (a null sink:
// only the markers and mail fields are wanted).  fileName is the name the
// filter is told.  Throws DocumentError (the filter failed, or
// an encoded block runs on for more than 3 GiB) and FileError; a sink that
// fails ends the reading (TextSink::write returned false) and the result
// then has the pieces read so far.
PieceResult WriteTextInPieces(const FilterLibrary &library, std::shared_ptr<const ByteSource> source,
                              int fileId, const std::string &fileName, TextSink *sink,
                              const PieceOptions &options = {});

// Where the piece that would begin at `from` begins: just after the first
// line feed at or after from - 1 that no carriage return follows, or `limit`
// when there is none before it.  Throws FileError on a read error.
uint64_t NextLineStart(const ByteSource &source, uint64_t from, uint64_t limit);

// The cores this process may run on: the count of its CPU affinity mask
// (taskset, a container's cpuset), which may be fewer than the machine has;
// at least 1.  What "one thread per core" means.
unsigned UsableCores();

}  // namespace vs_text::hostkit

#endif
