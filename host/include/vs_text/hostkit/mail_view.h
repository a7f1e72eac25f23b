/*
 * mail_view.h - a mail message as people read it: each part's text in its
 * own character set, header lines with their encoded words decoded, real
 * attachment names, bodies in base64 shown as text, and every attachment.
 *
 * A MailView is the OutputHandler of a host that reads mail.  It leaves the
 * filter's stream as the filter sends it and follows the lines the stream
 * shows: the header block of the message, each delimiter line, and the
 * header block of each part after it.  From what those headers say
 * (Content-Type with its charset, name and boundary; Content-Transfer-
 * Encoding; Content-Disposition with its filename) it knows, for every line
 * of the body, which part it belongs to and how to read it:
 *   - a text part's lines (7bit, 8bit, or quoted-printable, which the filter
 *     has decoded) are read in the part's charset; a part with no charset, or
 *     one that says nothing (us-ascii, unknown-8bit), is read in the stream's
 *     set, and one that names a set no one knows in the set detection
 *     (detect.h) finds in its first 16 KiB;
 *   - a text part shown as text (below) in base64 is the filter's
 *     encoded-block marker: its decoded bytes are read through the
 *     sub-stream, between two reads of the stream, and shown as text in its
 *     charset;
 *   - a text part whose disposition is inline or absent is shown as text
 *     where it stands, whether or not it has a file name; any other part
 *     (Content-Disposition: attachment, or not text) becomes one line
 *     "[attachment: NAME]";
 *   - an attachment is a part with a filename or name parameter,
 *     Content-Disposition: attachment, or a part that is not text (so a
 *     named inline text part is both shown and an attachment); one in
 *     base64 is the filter's marker, read through the sub-stream; one the
 *     stream shows as lines (7bit, 8bit, binary, quoted-printable) is
 *     located in the stream, where its body starts and by the boundaries
 *     that end it, so that a host reads its bytes from the file (the
 *     stream shows no NUL, turns a lone CR into a line end and has decoded
 *     quoted-printable); only when its header block ends without an empty
 *     line, so that its start is not known, are its lines kept;
 *   - a header line is shown unfolded (one line per field), its encoded
 *     words decoded, unless MailViewOptions::rawHeaders keeps the lines as
 *     they stand;
 *   - a message/rfc822 part that is not encoded opens a header block of its
 *     own, as does a message/external-body part (the external body's
 *     headers); a multipart/digest's parts are messages by default; such a
 *     message is also an attachment located in the stream (its bytes as
 *     they stand), every attachment inside it says so (message), and the
 *     body has one line "[message: SUBJECT]" for it, not its words;
 *   - preambles, epilogues and delimiters are text in the stream's set;
 *     a multipart whose boundary delimits no part of its own is shown so
 *     and is one attachment of its body (unnamed, of its multipart type).
 * From, Subject and Date come from the message's own header block (the
 * first of each, any case of the name), decoded and unfolded.  Raw 8-bit
 * bytes in a header are UTF-8 when they are valid UTF-8, else in the
 * message's own charset: its Content-Type's, else its first text part's,
 * else the set detection (detect.h) finds in them.
 *
 * The stream's set must be a single-byte set (the mail types); codes above
 * 0xFF are shown as '?'.  A delimiter the filter hides after a base64 part
 * is found again: the part's header lines that follow open the next part.
 */
#ifndef VS_TEXT_HOSTKIT_MAIL_VIEW_H
#define VS_TEXT_HOSTKIT_MAIL_VIEW_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::hostkit {

namespace detail {
class PartDecoder;
}

struct MailViewOptions {
    bool rawHeaders = false;      // header lines as they stand, encoded words and folds kept
    std::string lineEnd = "\n";   // the file's line end, put between the lines of an attachment
    bool headerFields = false;    // read every header field, the addresses, ids and date (MailFields)
    bool body = false;            // gather the message's words (body())
    bool preferHtml = false;      //   taking the HTML part of a multipart/alternative
};

struct MailTextPart {
    unsigned index = 0;           // 1, 2, ... in the order of the message
    std::string contentType;      // "text/plain", lower case
    std::string declaredCharset;  // the charset parameter as written, "" for none
    std::string readWith;         // the set the text was read with (an ICU name or the stream's)
    std::string encoding;         // "7bit", "8bit", "quoted-printable", "base64", ...
    // Why the text was not read in the set its label names ("labelled
    // us-ascii, but the bytes are 8-bit, ..."); "" when it was.
    std::string charsetReason;
};

struct MailAttachment {
    unsigned index = 0;           // 1, 2, ... in the order of the stream
    std::string name;             // UTF-8: the part's own name, else the marker's; may be empty or unsafe
    std::string encoding;         // "base64", "uuencode", "quoted-printable", "7bit", ...
    std::string contentType;      // "" for a block outside the MIME parts
    std::optional<std::string> contentId;  // Content-ID without its brackets
    std::string disposition;      // "attachment", "inline", ... lower case; "" when not said
    bool embedded = false;        // true: read through the sub-stream (position, flags)
    uint32_t position = 0;        // embedded: where the block starts, for VwDoSpecial
    uint32_t flags = 0;           // embedded: the flags word, for VwDoSpecial
    // Not embedded: where its body starts in the stream (the position after
    // the empty line that ends its header block; -1 when unknown), and the
    // boundaries of the multiparts open around it, innermost first.  The
    // body runs to the line end before the first delimiter line of any of
    // them, or to the stream's end.
    int64_t bodyStart = -1;
    std::vector<std::string> boundaries;
    // Not embedded, bodyStart unknown: the part's lines as the stream showed
    // them (quoted-printable decoded), joined by the file's line end.
    std::string lines;
    // The forwarded message (a message/rfc822 attachment, by its index) it
    // is a part of, innermost; 0: a part of the message itself.
    unsigned message = 0;
};

class MailView : public OutputHandler {
public:
    // A header field is kept to its first kFieldBytes bytes (the rest of
    // its lines is not shown, and MailFields::cut names it).
    static constexpr size_t kFieldBytes = 1024 * 1024;
    // The message's words (body()) are kept to their first kBodyBytes
    // (MailFields::cut names "body"), so that a document's memory stays
    // bounded however long its text or its lines.
    static constexpr size_t kBodyBytes = 4 * 1024 * 1024;

    explicit MailView(TextSink *sink, MailViewOptions options = {});
    ~MailView() override;

    // Sets the stream's character set (Document::charSet); call it before reading.
    void start(uint32_t charSet);
    // Reads the document to its end.  A base64 text body is decoded between
    // two reads; a body that cannot be decoded is shown as its marker.
    // Throws LibraryError, once the read is over, when a header field needed
    // GMime and it could not be loaded (that field's parameters are then
    // missing from what was read).
    void readToEnd(Document &document, const ReadPolicy &policy = {});
    // Writes out what is still buffered; false when the sink failed.
    bool finish();

    const MailFields &mailFields() const { return fields_; }
    const std::vector<MailTextPart> &textParts() const { return textParts_; }
    const std::vector<MailAttachment> &attachments() const { return attachments_; }
    // With MailViewOptions::body, once read: the message's words, without
    // header lines, delimiters or part headers: each text part shown in
    // order (HTML as the text a browser shows), of a multipart/alternative
    // only the text/plain part (the HTML one under preferHtml, or when it is
    // the only one), and each attachment as its "[attachment: NAME]" line.
    const std::string &body() const { return words_; }
    // The body and the fields given away, once read: the view keeps none.
    std::string takeBody() { return std::move(words_); }
    MailFields takeMailFields() { return std::move(fields_); }
    bool failed() const { return failed_; }

    void onChar(uint32_t code) override;
    void onSpecialChar(uint32_t code) override;
    void onBreak(uint32_t type, uint32_t arg, int32_t answer) override;
    void onTagBegin(uint32_t tagType, uint32_t tagId, const void *data) override;
    void onTagEnd(uint32_t tagType, uint32_t tagId) override;
    void onControl(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) override;
    bool wantsStop() const override { return failed_; }
    bool wantsPause() const override;
    DirectChars *directChars() override;
    void drainDirectChars() override;

private:
    // Where the lines of the stream stand.
    enum class Zone {
        Headers,     // a header block: the message's, a part's, an inner message's
        Body,        // the lines of a part (or a preamble or epilogue)
        AfterBlock,  // after a base64 part, whose lines and delimiter the filter may hide
    };
    // What the body lines of the current part are.
    enum class BodyKind { Container, Text, Attachment, Encoded };
    enum class Route { Text, Field, MarkerName };

    // The headers of the part being read.
    struct Part {
        std::string contentType, charset, encoding, boundary;
        std::string typeName;  // Content-Type's name parameter, decoded
        std::string filename;  // Content-Disposition's filename parameter, decoded
        std::string disposition;
        std::optional<std::string> contentId;  // the first Content-ID's id, without its brackets
        bool dispositionSeen = false;  // a Content-Disposition field came
        std::string defaultType = "text/plain";
    };
    struct Multipart {
        std::string boundary;
        bool digest;
        std::string type, encoding;  // its Content-Type and Content-Transfer-Encoding
        bool parts = false;          // a delimiter of its own has begun a part
        std::string body;            // until then: its lines, joined by the file's line end
        bool bodyLines = false;      // body holds a line
        unsigned serial = 0;         // 1, 2, ... in the order of the message
        unsigned partCount = 0;      // the parts begun so far
    };
    struct PendingBody;
    // A stretch of the message's words, as the body gathers them.
    struct BodyPiece {
        enum class Kind { Plain, Html, Marker } kind;
        std::string text;  // UTF-8
        // The multipart/alternative parts it stands in, outermost first:
        // the alternative's serial number and which of its parts (1, 2, ...).
        std::vector<std::pair<unsigned, unsigned>> alternatives;
        bool forwarded = false;  // a forwarded message's words, which are its own document's
    };
    // A forwarded message (an unencoded message/rfc822 part) being read.
    struct Forwarded {
        unsigned attachment;            // its attachment's index
        size_t level;                   // the multiparts open around it
        std::optional<size_t> marker;   // its "[message: SUBJECT]" piece of the body
        bool headers = true;            // its header block is being read
    };

    void endLine();
    void endTextLine();
    bool utf8Line(std::string_view line);
    void showUtf8(std::string_view utf8, bool lineEnds);
    void chooseLineMode();
    void onLine(std::string_view line);
    void onMarker();
    void headerLine(std::string_view line);
    void flushHeader();
    void takeHeader(std::string_view header);
    // blankLine: an empty line ended the block, and the read ends at its
    // break, so the stream's position will tell where the body starts.
    void endHeaders(bool blankLine);
    void addBodyAttachment(bool blankLine);
    void openForwarded(bool blankLine);
    void pushAttachment(MailAttachment attachment);
    void bodyLine(std::string_view line);
    void keepLine(std::string_view line);
    void linePiece(std::string_view piece, bool lineEnds);
    void longLine();
    bool mayStillBeDelimiter(std::string_view line) const;
    bool preambleKept() const;
    static bool opensPartAfterBlock(std::string_view line);
    bool delimiter(std::string_view line);
    // The test every line passes before delimiter() looks at the boundaries.
    bool mayBeDelimiter(std::string_view line) const {
        return !multiparts_.empty() && line.size() >= 2 && line[0] == '-' && line[1] == '-';
    }
    void endBody(bool atDelimiter);
    void endMultipartWithoutParts(bool atDelimiter);
    void beginPart();
    void decodePendingBody(Document &document);
    void endDetection();
    bool heldFromHere(std::string_view piece);
    bool isAttachment() const;
    bool showsAsText() const;
    std::string partName() const;
    std::string markerNameOfPart() const;
    std::string typeOf() const;

    std::unique_ptr<detail::PartDecoder> choosePartDecoder(size_t part, std::string_view bytes, bool *open = nullptr);
    std::string readWith(const detail::PartDecoder *decoder) const;
    // lineEnds: the bytes end a line (a set's shift state ends with it); no line end is added.
    void emitStream(std::string_view bytes, bool lineEnds = true);
    void emitUtf8(std::string_view utf8);
    void emitLine(std::string_view utf8) {
        emitUtf8(utf8);
        emitUtf8("\n");
    }
    // A line in the stream's set, then its line end.
    void emitStreamLine(std::string_view bytes) {
        emitStream(bytes);
        emitUtf8("\n");
    }
    void emitMarker(const std::string &name);
    std::vector<std::pair<unsigned, unsigned>> alternativesHere() const;
    void startBodyPiece(BodyPiece::Kind kind, std::vector<std::pair<unsigned, unsigned>> alternatives);
    // The output from at on is also words of the body piece being read.
    void captured(size_t at) {
        if (capturing_) keepWords(std::string_view(out_).substr(at));
    }
    void keepWords(std::string_view utf8);  // when capturing_
    void gatherWords();
    void flushFull();
    bool holdsHeader(std::string_view raw) const;
    std::string decodedHeader(std::string_view raw) const;
    void decideHeaderCharset(const std::string &label);

    TextSink *sink_;
    MailViewOptions options_;
    uint32_t charSet_ = 0;
    CharSetDecoder *stream_;                  // the stream's own set: ownStream_ once started
    std::unique_ptr<CharSetDecoder> ownStream_;
    std::string streamCharset_;               // its name as a part's charset resolves
    std::string out_;                         // text not yet given to the sink
    bool failed_ = false;

    // The line being received: the bytes the document wrote into chars_
    // (direct_) are moved to line_ before anything else is done with it.
    static constexpr size_t kDirectSize = 4096;
    Route route_ = Route::Text;
    std::unique_ptr<char[]> chars_;
    DirectChars direct_;
    // A header field's value, which the filter sends again as a tagged run
    // (Route::Field) and its header line already shows: written here by the
    // document, without a call per character, and let go.
    static constexpr size_t kDiscardSize = 256;
    char discarded_[kDiscardSize + CharSetDecoder::kMaxBytesPerCode];
    DirectChars discard_;
    std::string line_;
    // A line past kLongLine bytes is dealt with as it comes (longLine):
    static constexpr size_t kLongLine = 64 * 1024;
    bool lineCut_ = false;   // a header line: its bytes past kFieldBytes are let go
    bool spilled_ = false;   // a body line: what came of it is shown already; it is no delimiter
    bool lineUtf8_ = false;  // line_ is UTF-8 (a text line in the stream's set), not bytes
    std::string markerName_;
    bool markerPending_ = false;
    uint32_t blockPosition_ = 0, blockFlags_ = 0;

    // Where the lines stand.
    Zone zone_ = Zone::Headers;
    bool messageHeaders_ = true;       // in the message's own header block
    bool firstLine_ = true;
    std::string header_;               // the field being unfolded
    bool headerCut_ = false;           // header_ lost its bytes past kFieldBytes
    bool fieldsInBlock_ = false;       // a field of the part's header block has been seen
    Part part_;
    std::vector<Multipart> multiparts_;  // open multiparts, outermost first

    BodyKind body_ = BodyKind::Container;
    std::unique_ptr<detail::PartDecoder> decoder_;  // null: the stream's set
    std::optional<size_t> located_;   // the attachment whose body the current part's lines are
    bool keepLines_ = false;          // its start is not known: its lines are kept
    bool keptLine_ = false;           // a line was kept (the next is preceded by a line end)
    bool bodyStartWanted_ = false;    // its body starts at the stream's position after this read
    std::unique_ptr<PendingBody> pendingBody_;
    // A text part whose label leaves its set to its bytes: read in the
    // stream's set while they are 7-bit (openPart_); from its first 8-bit
    // line its lines are kept as bytes (detectPart_) until kDetectedBytes of
    // them or the part's end decide its set.  Indexes in textParts_.
    static constexpr size_t kDetectedBytes = 16 * 1024;
    std::optional<size_t> openPart_;
    std::optional<size_t> detectPart_;
    std::string detectBytes_;

    // Header bytes that are no UTF-8 are read in the message's own charset
    // (its Content-Type's, else its first text part's, else what detection
    // finds): until that is known, such headers are held, and the output
    // after them (up to kHoldSize) with them.
    struct HeldHeader {
        size_t at;                         // where in out_ its line goes
        std::string raw;                   // the field, or a field's value
        std::optional<std::string> *field; // the value's place in fields_; null for a line
    };
    static constexpr size_t kHoldSize = 1024 * 1024;
    std::vector<HeldHeader> held_;
    bool headerCharsetKnown_ = false;
    std::string headerCharset_ = "windows-1252";  // an ICU name

    // The body (MailViewOptions::body): its pieces in order, the one the
    // output goes to as well, and once read their words.
    std::vector<BodyPiece> bodyPieces_;
    std::optional<size_t> capturing_;
    size_t wordBytes_ = 0;   // kept in bodyPieces_ so far, at most kBodyBytes
    bool wordsCut_ = false;  // more came than kBodyBytes: fields_.cut names "body"
    unsigned multipartSerial_ = 0;
    std::string words_;

    MailFields fields_;
    // The message's own header fields as they came (name, unfolded raw
    // value), read into fields_ once the read is over.
    std::vector<std::pair<std::string, std::string>> ownFields_;
    std::vector<MailTextPart> textParts_;
    std::vector<MailAttachment> attachments_;
    std::vector<Forwarded> forwarded_;  // open forwarded messages, outermost first
};

}  // namespace vs_text::hostkit

#endif
