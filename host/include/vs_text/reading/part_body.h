/*
 * part_body.h - the body of a MIME part as the file holds it, read in
 * pieces, and quoted-printable decoded as it streams by.
 *
 * A body runs from its start to the line end before the first delimiter
 * line of any of the multiparts around it: "--" and the boundary, maybe
 * "--" more, then only spaces and tabs to the line end.  Line ends are
 * CR LF, LF or a CR alone, as Python's email parser splits lines; the one
 * line end before the delimiter belongs to the delimiter.  A part of a
 * multipart whose delimiter never comes runs to the end of its stream, less
 * one line end there (as Python's parser reads it); the body of a message
 * that is no multipart is all of the rest.
 *
 * Quoted-printable is decoded as binascii.a2b_qp decodes it (what Python's
 * email package uses): "=" and two hex digits of either case is that byte;
 * "=" at a line end is a soft break (after "=\r" everything up to the next
 * line feed is dropped); "==" is one "="; any other "=" stays as it
 * stands, and so do trailing white space and the line ends.
 */
#ifndef VS_TEXT_READING_PART_BODY_H
#define VS_TEXT_READING_PART_BODY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vs_text/hostkit/byte_source.h"

namespace vs_text::reading {

// Where the body that starts at start ends: the offset of the line end
// before the first delimiter line of any of boundaries, or of the line end
// that ends the source at end; end itself when there are no boundaries.
// Reads in pieces; throws ReadingError when the source cannot be read.
uint64_t FindBodyEnd(const vs_text::hostkit::ByteSource &source, uint64_t start, uint64_t end,
                     const std::vector<std::string> &boundaries);

// Quoted-printable to bytes, in pieces: an escape or soft break cut between
// two pieces is completed by the next.
class QuotedPrintableDecoder {
public:
    // Decodes bytes into out, which must have room for bytes.size() + 2;
    // returns the end of what it wrote.
    char *put(std::string_view bytes, char *out);
    // Ends the input: an escape cut short is written as it stood ("=4").
    char *finish(char *out);

private:
    enum class State : uint8_t {
        Text,            // between escapes
        Equals,          // after "="
        Hex,             // after "=" and one hex digit (high_)
        SkipToLineFeed,  // after "=\r": up to and with the next line feed
    };
    char *text(char c, char *out);

    State state_ = State::Text;
    char high_ = 0;
};

}  // namespace vs_text::reading

#endif
