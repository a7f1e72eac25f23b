/*
 * attachment_source.h - where the bytes of an attachment come from, and
 * the readers that give them, decoded, in pieces: the same bytes for every
 * caller (the attachments and extract commands, info's sizes, the Python
 * module), never a whole attachment in memory.
 *
 *   Block  an encoded block (base64, uuencode, xxencode, a table code): the
 *          filter's sub-stream decodes it, from the stream it was reported
 *          in (VwDoSpecial with the marker's position and flags word);
 *   Body   a MIME part the stream shows as lines (7bit, 8bit, binary,
 *          quoted-printable): read from the input's own bytes, never from
 *          the filter's characters, so NUL, a lone CR, tabs and bytes
 *          0x80-0xFF survive; quoted-printable is decoded here;
 *   Lines  a part whose start could not be found (its header block ended
 *          without an empty line): the lines the stream showed, kept.
 * A file carried in a TNEF stream (winmail.dat) has the stream's own
 * source and the file's number in it (tnef_files.h).
 *
 * Every reader gives the bytes Python's email package gives for the part
 * (Message.get_payload(decode=True)); a Block gives the file its encoder
 * wrote.
 */
#ifndef VS_TEXT_READING_ATTACHMENT_SOURCE_H
#define VS_TEXT_READING_ATTACHMENT_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vs_text/hostkit/byte_source.h"
#include "vs_text/hostkit/document.h"

namespace vs_text::reading {

struct AttachmentSource {
    enum class Kind : uint8_t { Block, Body, Lines };
    Kind kind = Kind::Block;

    // The stream the attachment was found in: bytes [streamStart,
    // streamStart + streamLength) of the input, read as file type fileId;
    // wholeInput: through the input's own FileIo, which finds part files
    // beside it (a window finds none).
    uint64_t streamStart = 0;
    uint64_t streamLength = 0;
    int fileId = 0;
    bool wholeInput = false;

    // Block: the marker's block position (in the stream) and flags word.
    uint32_t position = 0;
    uint32_t flags = 0;

    // Body: where the body starts in the input, the boundaries of the
    // multiparts around it (innermost first), and whether it is
    // quoted-printable.  The body runs to the line end before the first
    // delimiter line of any boundary, or to the stream's end.
    uint64_t bodyStart = 0;
    std::vector<std::string> boundaries;
    bool quotedPrintable = false;

    // Lines: the bytes.
    std::shared_ptr<const std::string> lines;

    // A file of the TNEF stream the source above gives: its number among
    // the stream's files (0, 1, ...); -1 for the source's own bytes.
    int tnefFile = -1;

    // Where the block or the body starts in the input (0 for Lines).
    uint64_t offset() const {
        return kind == Kind::Block ? streamStart + position : kind == Kind::Body ? bodyStart : 0;
    }
    uint64_t streamEnd() const { return streamStart + streamLength; }
};

// Decoded bytes, in pieces.
class AttachmentReader {
public:
    virtual ~AttachmentReader() = default;
    // Reads up to count decoded bytes into buffer; 0 at the end.  Throws
    // DocumentError when the filter cannot decode a block, ReadingError
    // when the input cannot be read.
    virtual size_t read(void *buffer, size_t count) = 0;
};

// All bytes of a reader; nullopt when there are more than limit.  Throws
// as read() does.
std::optional<std::string> ReadWhole(AttachmentReader &reader, size_t limit = SIZE_MAX);

// The reader of a Body or Lines source over input (the input's bytes).
std::unique_ptr<AttachmentReader> OpenBodyReader(std::shared_ptr<const vs_text::hostkit::ByteSource> input,
                                                 const AttachmentSource &source);

// The reader of a Block source through document, an open stream of the
// bytes it was found in (it must outlive the reader, on the same thread).
// Throws DocumentError.
std::unique_ptr<AttachmentReader> OpenBlockReader(vs_text::hostkit::Document &document,
                                                  const AttachmentSource &source);

}  // namespace vs_text::reading

#endif
