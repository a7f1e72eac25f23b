/*
 * lines.h - the line record and the scan state of line-oriented reading.
 *
 * LineRecord is one line as the line scanner delivers it, with the flags that
 * classify it.  ScanState is what the scanner, the readers, the MIME
 * recogniser, the block markers and the sub-stream keep from one line to the
 * next; the main stream's copy lies inside TextSave, so it travels with every
 * saved copy, and each UueStream holds one of its own.
 */
#ifndef VS_TEXT_LINES_H
#define VS_TEXT_LINES_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "charinput/charstream.h"
#include "vs_text/vs_text_api.h"

namespace vs_text {

// The scanner cuts lines at this many bytes.
constexpr uint16_t kMaxLineBytes = 1022;
// text holds the scanner's 1022 bytes, the byte the 8-bit reader may add to
// complete a split double-byte pair, and the two zero bytes after them; the
// decoders read up to two bytes past len into those zeros.
constexpr size_t kLineTextSize = 1026;

/* lineFlags bits */
constexpr uint16_t LINE_DATA_BEGIN = 0x01;  // encoded data begins after this line
constexpr uint16_t LINE_DATA_END = 0x02;    // end line or MIME delimiter inside data
constexpr uint16_t LINE_TABLE = 0x04;       // table header: text is a 128-byte table
constexpr uint16_t LINE_DATA = 0x08;        // a data line of the data being scanned
constexpr uint16_t LINE_DECODED = 0x10;     // text holds the decoded bytes
constexpr uint16_t LINE_LAST = 0x20;        // input ended after this line's text
constexpr uint16_t LINE_EOF = 0x40;         // input ended before any text

}  // namespace vs_text

// One scanned line.  Global, like TextProc: the exported MIME helpers take it.
struct LineRecord {
    uint32_t pos;      // input position of the line's first byte
    uint16_t len;      // bytes in text
    uint8_t text[vs_text::kLineTextSize];
    uint16_t lineFlags;
};

namespace vs_text {

// Every reader of a line's text reads at most LineTextLength(line) bytes:
// len, but never more than text holds in front of its two terminating
// zeros, so that a record with any len is read within its text.
constexpr uint16_t kMaxTextBytes = kLineTextSize - 2;
inline uint16_t LineTextLength(const LineRecord *line) {
    return line->len < kMaxTextBytes ? line->len : kMaxTextBytes;
}

inline bool IsBlankByte(uint8_t b) { return b == ' ' || b == '\t'; }

// The line's text is empty or only spaces and tabs: a header block's end.
inline bool IsBlankText(const LineRecord *line) {
    for (uint16_t i = 0; i < LineTextLength(line); ++i)
        if (!IsBlankByte(line->text[i])) return false;
    return true;
}

/*
 * The scanner's modes, read from the bits of the scan state:
 *
 *   PLAIN    neither MIME_PART nor SCAN_IN_DATA: keyword, begin and table
 *            lines are looked for (in the body of a mail that is no
 *            multipart, SCAN_MAIL_BODY, only begin and table lines)
 *   HEADERS  MIME_PART, neither SCAN_QUOTED nor SCAN_IN_DATA: every line
 *            goes to LookForMimeHeaders; begin lines are looked for
 *            outside a preamble
 *   QUOTED   MIME_PART and SCAN_QUOTED: every line goes to CheckQuotedData;
 *            begin lines are looked for in the decoded lines
 *   DATA     SCAN_IN_DATA: MIME data while MIME_PART and the encoding is
 *            not length-coded, else uuencoded, xxencoded or table-encoded
 *            data; lines are tested as data
 *
 * and the lines that move between them (the line is classified in the
 * mode it leaves):
 *
 *   PLAIN -> HEADERS    "MIME-Version:"; in a mail file also "Content-Type:"
 *                       or "Content-Transfer-Encoding:"
 *       HEADERS -> DATA     the blank line after the headers of a base64
 *                           part (LINE_DATA_BEGIN; StartUueBlock, or the
 *                           sub-stream open, sets SCAN_IN_DATA)
 *           DATA -> HEADERS     a delimiter (LINE_DATA_END; EndUueBlock);
 *                               the closing one also sets MIME_CLOSED
 *       HEADERS -> QUOTED   the blank line after the headers of a
 *                           quoted-printable part
 *           QUOTED -> HEADERS   a delimiter
 *           QUOTED -> PLAIN     the closing delimiter
 *       HEADERS -> PLAIN    in a mail file, the blank line after the
 *                           message's headers when they give no boundary
 *                           (SCAN_MAIL_BODY)
 *   PLAIN -> DATA       "begin " with two data lines after it
 *                       (LINE_DATA_BEGIN; StartUueBlock sets SCAN_IN_DATA);
 *                       so too from HEADERS and QUOTED
 *       DATA -> PLAIN       "end" (LINE_DATA_END; EndUueBlock), back to the
 *                           mode the data was entered from
 *   PLAIN -> PLAIN      "table" and the two lines of its alphabet
 *                       (LINE_TABLE): the next block is decoded by it
 *   PLAIN, QUOTED -> PLAIN  in a mailbox, a "From " line after an empty
 *                       line of a body with SCAN_MAIL_BODY: the next
 *                       message begins
 *
 * The scanner itself only marks the lines; the moves into and out of DATA
 * are made by its callers, so that the main stream's read loop can send a
 * block marker where the data begins.
 */

/* scanFlags bits */
constexpr uint16_t SCAN_IN_DATA = 0x0001;       // inside encoded data (mode DATA)
constexpr uint16_t SCAN_TABLE_LOADED = 0x0002;  // decodeTable holds the data's table
constexpr uint16_t SCAN_INPUT_END = 0x0008;     // the read loop met the end of input
constexpr uint16_t SCAN_DECODE = 0x0020;        // data lines are decoded in place (sub-stream)
constexpr uint16_t SCAN_QUOTED = 0x0040;        // inside a quoted-printable body (mode QUOTED)
constexpr uint16_t SCAN_MAIL_FILE = 0x0080;     // a mail file type: Content-* lines open HEADERS
// Mail files only (SCAN_MAIL_FILE), where a message that is no multipart
// has no parts: RFC 2045 and 2046.
constexpr uint16_t SCAN_MAIL_BODY = 0x0100;     // the body of such a message: its lines are text
constexpr uint16_t SCAN_MAILBOX = 0x0200;       // the stream began with a "From " line
constexpr uint16_t SCAN_AFTER_BLANK = 0x0400;   // the line before was empty
constexpr uint16_t SCAN_INNER_MESSAGE = 0x0800; // the header block's type is message/*

/* mimeState bits */
// Only in the flags word of a block's marker: the block lies in a
// quoted-printable body, its lines are decoded from that first.
constexpr uint16_t MIME_QUOTED_BODY = 0x0010;
constexpr uint16_t MIME_PART = 0x0100;      // inside a MIME message (HEADERS, QUOTED or its DATA)
constexpr uint16_t MIME_BOUNDARY = 0x0200;  // boundary and closeBoundary are set
constexpr uint16_t MIME_PREAMBLE = 0x1000;  // between the headers and the first delimiter
constexpr uint16_t MIME_IN_PARTS = 0x4000;  // the first delimiter has been met
constexpr uint16_t MIME_CLOSED = 0x8000;    // the closing delimiter has been met

/* encoding codes */
constexpr uint16_t ENC_NONE = 1;
constexpr uint16_t ENC_UUENCODE = 2;
constexpr uint16_t ENC_XXENCODE = 3;
constexpr uint16_t ENC_TABLE = 4;
constexpr uint16_t ENC_TABLE_LONG = 5;  // table data, lines one character longer
constexpr uint16_t ENC_BASE64 = 6;
constexpr uint16_t ENC_QUOTED = 7;
constexpr uint16_t ENC_MIME_UNKNOWN = 8;

// The encodings of lines that begin with a length character: uuencode,
// xxencode and the tables given in the data.  Inside a MIME part, data in
// any other encoding is the part's own (base64).
inline bool IsLengthCoded(uint16_t encoding) {
    return encoding >= ENC_UUENCODE && encoding <= ENC_TABLE_LONG;
}

// A MIME text field: a length byte, then at most 80 characters and a zero.
constexpr size_t kMimeTextMax = 80;
struct MimeText {
    uint8_t length;
    char text[kMimeTextMax + 1];
};

constexpr size_t kDecodeTableSize = 128;

// Multipart levels open at once: a part whose headers give a boundary opens
// a level inside the one it belongs to.  boundary and closeBoundary hold the
// innermost level's delimiters; the levels around it keep their boundary in
// enclosing[], outermost first.
constexpr uint16_t kMaxMimeDepth = 8;

/* nestFlags bits */
constexpr uint16_t NEST_LEVEL_OPENED = 0x0001;  // the header block being read opened a level
constexpr uint16_t NEST_CLOSED = 0x0002;        // the outermost level's closing delimiter was met

// The values of a base64 group that a line (or the piece of a cut line) left
// unfinished; the next line of the same data completes it.
constexpr size_t kBase64GroupChars = 4;
struct Base64Carry {
    uint8_t pending;                          // values held, 0 to 3
    uint8_t values[kBase64GroupChars - 1];    // their 6-bit values, in order
};

}  // namespace vs_text

// The scanner's state from one line to the next.
struct ScanState {
    uint16_t scanFlags;
    vs_text::CharStream *input;  // the input the scanner reads
    uint16_t encoding;          // ENC_* of the data being scanned
    uint16_t mimeState;         // MIME_* bits
    vs_text::MimeText mimeName;  // value of the last name= parameter
    vs_text::MimeText boundary;  // "--" and the boundary
    vs_text::MimeText closeBoundary;  // boundary and "--"; at most 80 characters
    uint8_t decodeTable[vs_text::kDecodeTableSize];  // char -> 6-bit value, 255 outside
    // Non-zero while a Content-Type field may go on in the next line: 1 for
    // the line right after it, 2 for its further folded lines.
    uint16_t contentTypeCont;
    /* nested multiparts */
    uint16_t boundaryDepth;     // open levels, 0 to kMaxMimeDepth; 1 or more with MIME_BOUNDARY
    uint16_t nestFlags;         // NEST_* bits
    vs_text::MimeText enclosing[vs_text::kMaxMimeDepth - 1];  // boundaries of the outer levels
    /* base64 decoding (sub-stream) */
    vs_text::Base64Carry base64Carry;  // the unfinished group of the lines decoded so far
};

static_assert(std::is_standard_layout_v<LineRecord> && std::is_trivially_copyable_v<LineRecord>);
static_assert(std::is_standard_layout_v<ScanState> && std::is_trivially_copyable_v<ScanState>);
// The fields every earlier build had keep their places; the new ones follow.
static_assert(offsetof(ScanState, contentTypeCont) < offsetof(ScanState, boundaryDepth));
static_assert(offsetof(ScanState, enclosing) < offsetof(ScanState, base64Carry));
static_assert(vs_text::kMaxMimeDepth >= 8, "mail nests alternatives, related parts and messages");

namespace vs_text {

// How the line ReadTextLine cut came to its end.  Each value is the type of
// the break the read loop sends after the line.
enum class ScanResult : int16_t {
    kLineEnded = VW_BREAK_LINE,           // LF, CR or one of their pairs ended it
    // cut at kMaxLineBytes, or a quoted-printable line that ended in a soft
    // line break: its text goes on in the next line
    kLineCut = VW_BREAK_CUT,
    kInputEnded = VW_BREAK_END_OF_INPUT,  // the input ended (LINE_LAST or LINE_EOF set)
};

// Encoded data being scanned is a MIME part's own (base64), not a
// length-coded block that lies in a part's text.
inline bool InMimeData(const ScanState *scan) {
    return (scan->mimeState & MIME_PART) != 0 && !IsLengthCoded(scan->encoding);
}

// Cuts the next line from scan->input into line and classifies it.
ScanResult ReadTextLine(LineRecord *line, ScanState *scan);

}  // namespace vs_text

#endif
