/*
 * mail_view.cpp - MailView: following the lines of a mail stream.
 *
 * Characters are gathered into the current line as the bytes they stand
 * for (the stream's set is single-byte); each ended line goes to onLine,
 * which acts by the zone the lines are in (a header block, a body, or after
 * a base64 block).  A header field is held until the next line shows whether
 * it is folded.  The encoded-block marker ends its own line and is handled
 * as a line of its own, in order.  A base64 text body found at a marker is
 * held in pendingBody_: the view asks the document to end the read at the
 * marker's break, and readToEnd decodes the body before the next read.
 */
#include "vs_text/hostkit/mail_view.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <map>

#include "ascii_case.h"
#include "charset_choice.h"
#include "field_name.h"
#include "header_fields.h"
#include "header_syntax.h"
#include "html_text.h"
#include "library_on_demand.h"
#include "mail_headers.h"
#include "message_ids.h"
#include "part_charset.h"
#include "vs_text/hostkit/library.h"

namespace vs_text::hostkit {

using detail::FieldNameLength;
using detail::PartDecoder;

namespace {

constexpr size_t kFlushSize = 64 * 1024;
constexpr size_t kPieceSize = 64 * 1024;
constexpr uint32_t kMimePartFlag = 0x0100u << 16;  // the flags word's MIME_PART bit

uint32_t TagValue(const void *data) {
    uint32_t value = 0;
    if (data) std::memcpy(&value, data, sizeof value);
    return value;
}

bool IsBlank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

bool IsFolded(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

bool NameIs(std::string_view line, size_t length, std::string_view name) {
    return detail::EqualsAsciiLower(line.substr(0, length), name);
}

// The common header text: ASCII with no encoded word, the same decoded or
// not.  The string's own find: std::string's looks for the first character
// with memchr, std::string_view's byte by byte.
template <class Text>
bool ShowsAsItStands(const Text &raw) {
    return !detail::HasEightBitBytes(raw) && raw.find("=?") == Text::npos;
}

std::string_view TrimSpace(std::string_view text) {
    return detail::TrimIf(text, [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

struct MailView::PendingBody {
    uint32_t position, flags;
    std::unique_ptr<PartDecoder> decoder;  // null: the stream's set
    std::string name;                      // for the marker shown when it cannot be read
    std::optional<size_t> openPart;        // a label that leaves the set to the bytes: the text part
    bool html = false;                     // a text/html part
    std::vector<std::pair<unsigned, unsigned>> alternatives;  // where it stands (BodyPiece)
};

namespace {

// Decoders that keep no state, made once and shared by every view (and
// thread): building one costs more than reading a small mail's headers.
//   ByteCopier: the bytes of header lines, which the view decodes itself;
//   AsciiOnly: the stream's set until start() names it.
CharSetDecoder &ByteCopier() {
    static const std::unique_ptr<CharSetDecoder> copier = CharSetDecoder::ByteCopier();
    return *copier;
}

CharSetDecoder &AsciiOnly() {
    static const std::unique_ptr<CharSetDecoder> unknown = std::make_unique<CharSetDecoder>(VW_CS_UNKNOWN);
    return *unknown;
}

}  // namespace

MailView::MailView(TextSink *sink, MailViewOptions options)
    : sink_(sink), options_(std::move(options)), stream_(&AsciiOnly()),
      chars_(new char[kDirectSize + CharSetDecoder::kMaxBytesPerCode]) {
    direct_.use(&ByteCopier());
    direct_.end = chars_.get();
    direct_.limit = chars_.get() + kDirectSize;
    discard_.use(&ByteCopier());
    discard_.end = discarded_;
    discard_.limit = discarded_ + kDiscardSize;
    // The output is given to the sink once it reaches kFlushSize: room for
    // that and the longest line after it from the start, so that a mail's
    // text is not copied again each time the buffer would have grown.
    out_.reserve(kFlushSize + kDirectSize + CharSetDecoder::kMaxBytesPerCode);
}

bool MailView::wantsPause() const {
    if (pendingBody_) return true;
    // An empty line in a header block may end a part's headers: the read
    // then ends at its break, so that the stream's position tells where the
    // body starts (readToEnd).
    if (zone_ != Zone::Headers || route_ != Route::Text || markerPending_) return false;
    return IsBlank(line_) && IsBlank(std::string_view(chars_.get(), static_cast<size_t>(direct_.end - chars_.get())));
}

DirectChars *MailView::directChars() {
    switch (route_) {
    case Route::Text: return &direct_;
    case Route::Field: return &discard_;
    case Route::MarkerName: break;
    }
    return nullptr;
}

void MailView::drainDirectChars() {
    if (!lineCut_) line_.append(chars_.get(), static_cast<size_t>(direct_.end - chars_.get()));
    direct_.end = chars_.get();
    discard_.end = discarded_;
    if (line_.size() >= kLongLine && !lineCut_) longLine();
}

MailView::~MailView() = default;

void MailView::start(uint32_t charSet) {
    charSet_ = charSet;
    ownStream_ = std::make_unique<CharSetDecoder>(charSet);
    stream_ = ownStream_.get();
    streamCharset_ = detail::ResolveCharsetLabel(stream_->description().name);
}

// The one place a text part's set is chosen: by its label, and by bytes
// (its first ones) when the label leaves the set to them.  The part's entry
// says what it was read with and why, when that is not its label's set.
// open: set when the label leaves the set to the bytes.
std::unique_ptr<PartDecoder> MailView::choosePartDecoder(size_t part, std::string_view bytes, bool *open) {
    detail::PartCharset choice = detail::ChoosePartCharset(
        textParts_[part].declaredCharset, bytes, [](std::string_view b) { return detail::DetectedCharset(b); });
    // The stream's own set is faster.
    std::unique_ptr<PartDecoder> decoder = choice.icuName == streamCharset_ ? nullptr : PartDecoder::Open(choice.icuName);
    textParts_[part].readWith = readWith(decoder.get());
    textParts_[part].charsetReason = std::move(choice.reason);
    if (open) *open = choice.byTheBytes;
    return decoder;
}

// A text part whose label leaves its set to its bytes is read in the
// stream's set while they are 7-bit (any ASCII set reads them alike); at its
// first 8-bit piece its bytes are held from there on, for the choice.  True
// when that happens now.
bool MailView::heldFromHere(std::string_view piece) {
    if (!openPart_ || !detail::HasEightBitBytes(piece)) return false;
    detectPart_ = openPart_;
    openPart_.reset();
    lineUtf8_ = false;
    direct_.use(&ByteCopier());
    return true;
}

std::string MailView::readWith(const PartDecoder *decoder) const {
    return decoder ? decoder->name() : stream_->description().name;
}

// ---- the stream's calls ----

void MailView::onChar(uint32_t code) {
    if (route_ == Route::Text) {
        drainDirectChars();
        if (lineCut_) return;
        if (lineUtf8_ && !openPart_)
            stream_->put(code, line_);
        else
            line_.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        if (line_.size() >= kLongLine) longLine();
    } else if (route_ == Route::MarkerName) {
        markerName_.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
    }
}

void MailView::onSpecialChar(uint32_t code) {
    drainDirectChars();
    char c;
    switch (code) {
    case VW_SPECIAL_TAB: c = '\t'; break;
    case VW_SPECIAL_PAGE_BREAK: c = '\f'; break;
    case VW_SPECIAL_LINE_SEPARATOR:
        if (route_ == Route::Text) endLine();
        return;
    default: return;
    }
    if (route_ == Route::Text && !lineCut_) line_.push_back(c);
    if (route_ == Route::MarkerName) markerName_.push_back(c);
}

void MailView::onBreak(uint32_t type, uint32_t, int32_t) {
    if ((type & 0xFFFF) == VW_BREAK_LINE && lineUtf8_ && route_ == Route::Text && line_.empty() && !spilled_ &&
        !markerPending_) {
        endTextLine();
        return;
    }
    drainDirectChars();
    switch (type & 0xFFFF) {
    case VW_BREAK_LINE: endLine(); break;
    case VW_BREAK_END_OF_INPUT:
        if (!line_.empty() || spilled_ || markerPending_) endLine();
        flushHeader();
        // A header block that the input ends: its part is there, with no body.
        if (zone_ == Zone::Headers) endHeaders(false);
        endBody(false);
        if (!multiparts_.empty()) endMultipartWithoutParts(false);
        finish();
        break;
    default: break;  // a line cut at the size limit goes on
    }
}

void MailView::onTagBegin(uint32_t tagType, uint32_t tagId, const void *data) {
    drainDirectChars();
    if (tagType == VW_TAG_MAIL_FIELD && TagValue(data) != VW_MAIL_DATA_PREAMBLE && tagId <= VW_MAIL_TAG_DATE) {
        route_ = Route::Field;  // the value is in the header line too
    } else if (tagType == VW_TAG_ENCODED_FILE) {
        if (!line_.empty() || spilled_) endLine();
        route_ = Route::MarkerName;
        markerName_.clear();
    }
}

void MailView::onTagEnd(uint32_t tagType, uint32_t) {
    if (tagType == VW_TAG_MAIL_FIELD && route_ == Route::Field) route_ = Route::Text;
    if (tagType == VW_TAG_ENCODED_FILE && route_ == Route::MarkerName) {
        route_ = Route::Text;
        markerPending_ = true;
    }
}

void MailView::onControl(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    if (kind == VW_CONTROL_BLOCK_START && a == VW_CONTROL_BLOCK_START_ARG) {
        blockPosition_ = b;
        blockFlags_ = c;
    }
}

void MailView::endLine() {
    if (markerPending_) {
        markerPending_ = false;
        onMarker();
        if (line_.empty()) {  // the marker's own break
            chooseLineMode();
            return;
        }
    }
    onLine(line_);
    line_.clear();
    lineCut_ = false;
    spilled_ = false;
    chooseLineMode();
}

// The line being received has reached kLongLine bytes.  A header line is
// kept to its first kFieldBytes; a body line that cannot be a delimiter is
// shown (or let go) as far as it has come, and the rest as it comes.  Held
// whole are only the lines that are kept anyway (an attachment's whose
// start is not known, the body of a multipart before its first part) and
// one that may still be a delimiter, up to kFieldBytes: past that, blanks
// after a boundary make no delimiter.
void MailView::longLine() {
    if (zone_ == Zone::AfterBlock && !spilled_ && opensPartAfterBlock(line_)) {
        endBody(true);
        beginPart();
    }
    if (zone_ == Zone::Headers) {
        if (line_.size() > kFieldBytes) {
            line_.resize(kFieldBytes);
            lineCut_ = true;
        }
        return;
    }
    if (keepLines_ || preambleKept()) return;
    if (!spilled_ && line_.size() <= kFieldBytes && mayStillBeDelimiter(line_)) return;
    spilled_ = true;
    if (lineUtf8_ && !heldFromHere(line_))
        showUtf8(line_, false);
    else
        linePiece(line_, false);
    line_.clear();
    if (out_.size() >= kFlushSize) flushFull();
}

// True while line may still become a delimiter line as more of it comes:
// "--" and a boundary or the start of one, then at most "--" and blanks.
bool MailView::mayStillBeDelimiter(std::string_view line) const {
    if (!mayBeDelimiter(line)) return false;
    std::string_view rest = line.substr(2);
    for (const Multipart &m : multiparts_) {
        std::string_view boundary = m.boundary;
        if (rest.size() <= boundary.size()) {
            if (boundary.substr(0, rest.size()) == rest) return true;
            continue;
        }
        if (rest.substr(0, boundary.size()) != boundary) continue;
        std::string_view after = rest.substr(boundary.size());
        if (after.substr(0, 2) == "--") after.remove_prefix(2);
        if (IsBlank(after) || after == "-") return true;
    }
    return false;
}

// The lines of a multipart before its first part are kept: they are its
// one attachment when no part comes.
bool MailView::preambleKept() const {
    return zone_ == Zone::Body && (body_ == BodyKind::Container || body_ == BodyKind::Encoded) &&
           !multiparts_.empty() && !multiparts_.back().parts;
}

// The common line of a mail: text in the stream's own set, which the
// document has converted to UTF-8, still whole in chars_.  It is copied to
// the output once, without passing through line_.
void MailView::endTextLine() {
    std::string_view line(chars_.get(), static_cast<size_t>(direct_.end - chars_.get()));
    direct_.end = chars_.get();
    if (utf8Line(line)) chooseLineMode();  // only a delimiter changes the mode
}

// Text in UTF-8 already, and its line end if it has one: shown, and words
// of the body.  Inline: the path of every common line.
inline void MailView::showUtf8(std::string_view utf8, bool lineEnds) {
    size_t at = out_.size();
    out_.append(utf8);
    if (lineEnds) out_.push_back('\n');
    captured(at);
    if (out_.size() >= kFlushSize) flushFull();
}

// A text line in UTF-8 already: shown, unless it is a delimiter (which is
// ASCII either way); true for a delimiter.
bool MailView::utf8Line(std::string_view line) {
    if (mayBeDelimiter(line) && delimiter(line)) return true;
    if (openPart_ && heldFromHere(line)) {
        linePiece(line, true);
        return true;
    }
    showUtf8(line, true);
    return false;
}


// The lines of a text part in the stream's own set are converted to UTF-8
// by the document as they come (the decoder of direct_ is looked up for
// every character), not copied as bytes and converted again.
void MailView::chooseLineMode() {
    lineUtf8_ = zone_ == Zone::Body && body_ == BodyKind::Text && !decoder_ && !pendingBody_ && !detectPart_ && !keepLines_ &&
                stream_->kind() == CharSetKind::SingleByte;
    // An open part's lines come as bytes, to be looked at before they show.
    direct_.use(lineUtf8_ && !openPart_ ? stream_ : &ByteCopier());
}

// ---- lines ----

void MailView::onLine(std::string_view line) {
    if (spilled_) {  // a long line, neither a delimiter nor a header: its end
        if (lineUtf8_ && !heldFromHere(line)) {
            showUtf8(line, true);
        } else {
            linePiece(line, true);
        }
        return;
    }
    if (lineUtf8_) {
        utf8Line(line);
        return;
    }
    bool first = firstLine_;
    firstLine_ = false;
    if (zone_ == Zone::Headers) {
        if (first && messageHeaders_ && line.substr(0, 5) == "From " && FieldNameLength(line) == 0) {
            emitStreamLine(line);  // a mailbox's separator line kept with the message
            return;
        }
        headerLine(line);
        return;
    }
    if (delimiter(line)) return;
    if (zone_ == Zone::AfterBlock) {
        if (opensPartAfterBlock(line)) {
            // The filter hid the delimiter after the block: this is the next part.
            endBody(true);
            beginPart();
            headerLine(line);
            return;
        }
        emitStreamLine(line);
        return;
    }
    bodyLine(line);
}

// A field after a base64 block: the filter hid the delimiter before it.
bool MailView::opensPartAfterBlock(std::string_view line) {
    size_t length = FieldNameLength(line);
    return length > 8 && (NameIs(line, 8, "content-") || NameIs(line, length, "mime-version"));
}

void MailView::headerLine(std::string_view line) {
    if (IsFolded(line) && !header_.empty()) {
        // A field is kept to its first kFieldBytes, however many lines it folds over.
        size_t room = kFieldBytes - std::min(header_.size(), kFieldBytes);
        headerCut_ = headerCut_ || lineCut_ || line.size() > room;
        header_.append(line.substr(0, room));
        if (options_.rawHeaders) emitStreamLine(line);
        return;
    }
    if (IsFolded(line) && !IsBlank(line) && !fieldsInBlock_) {
        // The continuation of no field: shown as it stands, and the block goes on.
        emitStreamLine(line);
        return;
    }
    flushHeader();
    if (IsBlank(line)) {
        emitStreamLine(line);
        endHeaders(true);
        return;
    }
    if (FieldNameLength(line) == 0) {
        // A delimiter right after a delimiter: no part between them, as no
        // header block began.
        if (!fieldsInBlock_ && delimiter(line)) return;
        // Not a field: the header block has ended without its empty line.
        endHeaders(false);
        if (zone_ == Zone::Headers) {  // an inner message begins here
            headerLine(line);
            return;
        }
        if (!delimiter(line)) bodyLine(line);
        return;
    }
    header_.assign(line);
    headerCut_ = lineCut_;
    fieldsInBlock_ = true;
    if (options_.rawHeaders) emitStreamLine(line);
}

void MailView::flushHeader() {
    if (header_.empty()) return;
    takeHeader(header_);
    if (!options_.rawHeaders) {
        if (ShowsAsItStands(header_)) {
            emitLine(header_);  // the common field
        } else if (holdsHeader(header_)) {
            held_.push_back({out_.size(), header_, nullptr});
        } else {
            emitLine(decodedHeader(header_));
        }
    }
    header_.clear();  // keeps its room for the next field
}

// 8-bit bytes that are no UTF-8 are read in the message's own charset; a
// header that has them is held until that is known.
bool MailView::holdsHeader(std::string_view raw) const {
    return !headerCharsetKnown_ && !detail::IsValidUtf8(raw);
}

// A header's text as UTF-8: its encoded words decoded, its raw 8-bit bytes
// read in the message's charset as far as it is known.
std::string MailView::decodedHeader(std::string_view raw) const {
    return detail::ValidUtf8(detail::DecodeHeaderText(raw, headerCharset_));
}

// The charset of the message's raw header bytes: label's set, or when it
// names none, the one detection finds in the held headers' values.
void MailView::decideHeaderCharset(const std::string &label) {
    if (headerCharsetKnown_) return;
    headerCharsetKnown_ = true;
    std::string icuName = detail::ResolveCharsetLabel(label);
    if (icuName.empty() && !held_.empty()) {
        std::string values;
        for (const HeldHeader &h : held_) {
            std::string_view raw = h.raw;
            values.append(h.field ? raw : raw.substr(std::min(raw.size(), FieldNameLength(raw) + 1)));
            values.push_back('\n');
        }
        icuName = detail::DetectedCharset(values);
    }
    if (!icuName.empty()) headerCharset_ = icuName;
    // Back to front, so that the places of the earlier ones stay.
    for (auto h = held_.rbegin(); h != held_.rend(); ++h) {
        std::string text = decodedHeader(h->raw);
        if (h->field) {
            *h->field = std::move(text);
        } else {
            out_.insert(h->at, text + "\n");
        }
    }
    held_.clear();
}

void MailView::takeHeader(std::string_view header) {
    size_t length = FieldNameLength(header);
    std::string_view value = TrimSpace(header.substr(length + 1));
    if (messageHeaders_ && options_.headerFields) ownFields_.emplace_back(header.substr(0, length), value);
    // Every field read below but From, Subject and Date begins with "content-".
    const bool content = length > 8 && NameIs(header, 8, "content-");
    if (content && NameIs(header, length, "content-type")) {
        detail::ContentType type = detail::ParseContentType(value);
        part_.contentType = type.type;
        part_.charset = type.charset;
        if (messageHeaders_ && !detail::ResolveCharsetLabel(type.charset).empty()) decideHeaderCharset(type.charset);
        part_.boundary = type.boundary;
        part_.typeName = detail::ValidUtf8(std::move(type.name));
    } else if (content && NameIs(header, length, "content-transfer-encoding")) {
        part_.encoding = detail::ParseTransferEncoding(value);
    } else if (content && NameIs(header, length, "content-id")) {
        if (!part_.contentId) part_.contentId = detail::ParseMessageId(value);
    } else if (content && NameIs(header, length, "content-disposition")) {
        // The first one counts, as in Python's email package: a part that
        // says both inline and attachment is what it says first.
        if (part_.dispositionSeen) return;
        part_.dispositionSeen = true;
        detail::Disposition disposition = detail::ParseDisposition(value);
        part_.disposition = disposition.kind;
        part_.filename = detail::ValidUtf8(std::move(disposition.filename));
    } else if (messageHeaders_) {
        std::optional<std::string> *slot = NameIs(header, length, "from")      ? &fields_.from
                                           : NameIs(header, length, "subject") ? &fields_.subject
                                           : NameIs(header, length, "date")    ? &fields_.date
                                                                               : nullptr;
        if (slot && !*slot) {
            if (headerCut_) fields_.cut.push_back(detail::AsciiLower(header.substr(0, length)));
            if (ShowsAsItStands(value)) {
                *slot = std::string(value);
            } else if (holdsHeader(value)) {
                *slot = std::string();  // the first of each, filled in once the charset is known
                held_.push_back({0, std::string(value), slot});
            } else {
                *slot = decodedHeader(value);
            }
        }
    } else if (!forwarded_.empty() && forwarded_.back().headers && forwarded_.back().marker &&
               NameIs(header, length, "subject")) {
        Forwarded &message = forwarded_.back();
        std::string subject = decodedHeader(value);
        bodyPieces_[*message.marker].text = "[message: " + subject + "]\n";
        message.marker.reset();  // the first Subject counts
    }
}

std::string MailView::typeOf() const { return part_.contentType.empty() ? part_.defaultType : part_.contentType; }

namespace {

// Text that people read: text/*, and the reports that are lines of fields
// (RFC 3464 delivery status, RFC 8098 disposition notifications, and their
// RFC 6533 forms).
bool IsTextType(const std::string &type) {
    static constexpr std::string_view kReports[] = {
        "message/delivery-status", "message/disposition-notification", "message/global-delivery-status",
        "message/global-disposition-notification", "message/global-headers"};
    if (type.compare(0, 5, "text/") == 0) return true;
    return std::find(std::begin(kReports), std::end(kReports), type) != std::end(kReports);
}

}  // namespace

bool MailView::isAttachment() const {
    std::string type = typeOf();
    if (part_.disposition == "attachment" || !partName().empty()) return true;
    return !IsTextType(type);
}

// Mail programs show a text part inline unless it is marked as an
// attachment, whatever its name.
bool MailView::showsAsText() const { return IsTextType(typeOf()) && part_.disposition != "attachment"; }

// The part as an attachment whose body the stream shows as lines.
void MailView::addBodyAttachment(bool blankLine) {
    MailAttachment attachment;
    attachment.index = static_cast<unsigned>(attachments_.size() + 1);
    attachment.name = partName();
    attachment.encoding = part_.encoding.empty() ? "7bit" : part_.encoding;
    attachment.contentType = typeOf();
    attachment.contentId = part_.contentId;
    attachment.disposition = part_.disposition;
    for (size_t level = multiparts_.size(); level-- > 0;) attachment.boundaries.push_back(multiparts_[level].boundary);
    pushAttachment(std::move(attachment));
    located_ = attachments_.size() - 1;
    // The read ended at the empty line's break (wantsPause): the position
    // after it is the body's.  Without that line the start is not known.
    bodyStartWanted_ = blankLine;
    keepLines_ = !blankLine;
    keptLine_ = false;
}

// Every attachment knows the forwarded message it is a part of.
void MailView::pushAttachment(MailAttachment attachment) {
    attachment.message = forwarded_.empty() ? 0 : forwarded_.back().attachment;
    attachments_.push_back(std::move(attachment));
}

// An unencoded message/rfc822 part, whose header block follows: an
// attachment of its bytes (read as a document of its own), and in the body
// one line for it, "[message: SUBJECT]", in place of its words.  Without
// the empty line its start is not known: it is read as a part of this
// message only.
void MailView::openForwarded(bool blankLine) {
    if (!blankLine) return;
    addBodyAttachment(true);
    std::optional<size_t> marker;
    if (options_.body) {
        startBodyPiece(BodyPiece::Kind::Marker, alternativesHere());
        marker = std::exchange(capturing_, std::nullopt);
        bodyPieces_[*marker].text = "[message]\n";  // until its Subject is read
    }
    forwarded_.push_back({attachments_.back().index, multiparts_.size(), marker, true});
}

std::string MailView::partName() const { return part_.filename.empty() ? part_.typeName : part_.filename; }

// The marker's name, when this part gave it: the filter reads a name from
// header lines our headers do not take (a name= wrapped onto a line of its
// own), but keeps an earlier part's name for a part that has none.
std::string MailView::markerNameOfPart() const {
    for (const MailAttachment &earlier : attachments_)
        if (earlier.name == markerName_) return "";
    return markerName_;
}

void MailView::endHeaders(bool blankLine) {
    const bool ownHeaders = messageHeaders_;
    messageHeaders_ = false;
    if (!forwarded_.empty()) forwarded_.back().headers = false;
    std::string type = typeOf();
    // A message whose body has no parts has said its charset, or none.
    if (ownHeaders && type.compare(0, 10, "multipart/") != 0) decideHeaderCharset(part_.charset);
    bool encoded = part_.encoding == "base64" || part_.encoding == "quoted-printable";
    if (type.compare(0, 10, "multipart/") == 0 && !part_.boundary.empty()) {
        multiparts_.push_back({part_.boundary, type == "multipart/digest", type, part_.encoding, false, {}, false,
                               ++multipartSerial_, 0});
        zone_ = Zone::Body;
        body_ = BodyKind::Container;  // the preamble
        return;
    }
    // A message, or the headers of an external body (RFC 2046 5.2.3).
    if ((type == "message/rfc822" || type == "message/external-body") && !encoded) {
        if (type == "message/rfc822") openForwarded(blankLine);
        part_ = Part{};  // an inner message: its own header block follows
        fieldsInBlock_ = false;
        zone_ = Zone::Headers;
        return;
    }
    zone_ = Zone::Body;
    if (part_.encoding == "base64") {
        body_ = BodyKind::Encoded;  // the filter's marker follows
        return;
    }
    if (isAttachment()) addBodyAttachment(blankLine);
    if (!showsAsText()) {
        assert(isAttachment());  // a part not shown is one
        body_ = BodyKind::Attachment;
        emitMarker(attachments_.back().name);
        return;
    }
    body_ = BodyKind::Text;
    startBodyPiece(type == "text/html" ? BodyPiece::Kind::Html : BodyPiece::Kind::Plain, alternativesHere());
    decideHeaderCharset(part_.charset);  // the first text part's, when the message said none
    textParts_.push_back({static_cast<unsigned>(textParts_.size() + 1), type, part_.charset, "",
                          part_.encoding.empty() ? "7bit" : part_.encoding, ""});
    bool open = false;
    decoder_ = choosePartDecoder(textParts_.size() - 1, {}, &open);
    if (open) openPart_ = textParts_.size() - 1;
}

void MailView::endDetection() {
    size_t part = *detectPart_;
    detectPart_.reset();
    decoder_ = choosePartDecoder(part, detectBytes_);
    std::string bytes = std::move(detectBytes_);
    detectBytes_.clear();
    for (size_t from = 0; from < bytes.size();) {
        size_t end = bytes.find('\n', from);
        if (end == std::string::npos) {  // the start of a long line, which goes on
            linePiece(std::string_view(bytes).substr(from), false);
            break;
        }
        bodyLine(std::string_view(bytes).substr(from, end - from));
        from = end + 1;
    }
}

void MailView::bodyLine(std::string_view line) {
    if (openPart_ && body_ == BodyKind::Text) heldFromHere(line);
    if (body_ == BodyKind::Text && !detectPart_) keepLine(line);
    if (body_ == BodyKind::Attachment) {
        keepLine(line);
        return;
    }
    if (preambleKept()) {
        // The preamble, or all there is of a multipart with no part.
        Multipart &m = multiparts_.back();
        if (m.bodyLines) m.body += options_.lineEnd;
        m.body.append(line);
        m.bodyLines = true;
    }
    linePiece(line, true);
}

// What a body line shows, given in pieces (a long line) or whole: in the
// text part's charset, in the stream's set, or nothing for an attachment;
// lineEnds at its last piece.
void MailView::linePiece(std::string_view piece, bool lineEnds) {
    if (zone_ == Zone::Body && body_ == BodyKind::Attachment) return;
    if (openPart_ && zone_ == Zone::Body && body_ == BodyKind::Text) heldFromHere(piece);
    if (zone_ == Zone::Body && body_ == BodyKind::Text && detectPart_) {
        detectBytes_.append(piece);
        if (lineEnds) detectBytes_.push_back('\n');
        if (detectBytes_.size() >= kDetectedBytes) endDetection();
        return;
    }
    if (zone_ == Zone::Body && body_ == BodyKind::Text && decoder_) {
        size_t at = out_.size();
        decoder_->put(piece, out_);
        if (lineEnds && decoder_->stateless())
            out_.push_back('\n');
        else if (lineEnds)
            decoder_->put("\n", out_);
        captured(at);
        if (out_.size() >= kFlushSize) flushFull();
        return;
    }
    emitStream(piece, lineEnds);
    if (lineEnds) emitUtf8("\n");
}

// A multipart whose boundary delimits no part of its own (none comes, or
// the first is the closing one) has no structure to show: it is one leaf,
// an attachment of its body, as Python's email package reads it.
void MailView::endMultipartWithoutParts(bool atDelimiter) {
    Multipart &m = multiparts_.back();
    if (m.parts) return;
    m.parts = true;
    if (m.bodyLines && !atDelimiter) m.body += options_.lineEnd;  // a delimiter owns the line end before it
    MailAttachment attachment;
    attachment.index = static_cast<unsigned>(attachments_.size() + 1);
    attachment.encoding = m.encoding.empty() ? "7bit" : m.encoding;
    attachment.contentType = m.type;
    // Its start is not kept, so its lines are what it holds.
    attachment.lines = std::move(m.body);
    for (size_t level = multiparts_.size() - 1; level-- > 0;) attachment.boundaries.push_back(multiparts_[level].boundary);
    pushAttachment(std::move(attachment));
    emitMarker("");
}

bool MailView::delimiter(std::string_view line) {
    if (!mayBeDelimiter(line)) return false;
    std::string_view rest = line.substr(2);
    for (size_t level = multiparts_.size(); level-- > 0;) {
        const std::string &boundary = multiparts_[level].boundary;
        if (rest.substr(0, boundary.size()) != boundary) continue;
        std::string_view after = rest.substr(boundary.size());
        bool close = after.substr(0, 2) == "--";
        if (close) after.remove_prefix(2);
        if (!IsBlank(after)) continue;
        flushHeader();
        endBody(true);
        // A forwarded message ends at a delimiter of a multipart around it.
        while (!forwarded_.empty() && forwarded_.back().level > level) forwarded_.pop_back();
        if (level + 1 < multiparts_.size()) endMultipartWithoutParts(true);  // an inner level closed by it
        multiparts_.resize(level + 1);
        emitStreamLine(line);
        if (close) endMultipartWithoutParts(true);
        multiparts_.back().parts = true;
        if (close) {
            multiparts_.pop_back();
            part_ = Part{};
            zone_ = Zone::Body;
            body_ = BodyKind::Container;  // the epilogue
        } else {
            beginPart();
        }
        return true;
    }
    return false;
}

// The lines of an attachment whose start is not known are kept.
void MailView::keepLine(std::string_view line) {
    if (!keepLines_) return;
    std::string &lines = attachments_[*located_].lines;
    if (keptLine_) lines += options_.lineEnd;
    lines.append(line);
    keptLine_ = true;
}

void MailView::beginPart() {
    if (!multiparts_.empty()) ++multiparts_.back().partCount;
    part_ = Part{};
    fieldsInBlock_ = false;
    if (!multiparts_.empty() && multiparts_.back().digest) part_.defaultType = "message/rfc822";
    zone_ = Zone::Headers;
}

void MailView::endBody(bool atDelimiter) {
    openPart_.reset();
    if (detectPart_) endDetection();
    if (decoder_) {
        std::string rest;
        decoder_->finish(rest);
        emitUtf8(rest);
        decoder_.reset();
    }
    if (capturing_ && atDelimiter) {
        // The line end before a delimiter is the delimiter's, not the part's.
        std::string &words = bodyPieces_[*capturing_].text;
        if (!words.empty() && words.back() == '\n') words.pop_back();
    }
    capturing_.reset();
    // A delimiter owns the line end before it, and in a multipart so does
    // the end of the stream; the body of a message that is no multipart
    // keeps its last line end.
    if (keepLines_ && keptLine_ && !atDelimiter && attachments_[*located_].boundaries.empty())
        attachments_[*located_].lines += options_.lineEnd;
    located_.reset();
    keepLines_ = false;
    body_ = BodyKind::Container;
}

void MailView::onMarker() {
    bool mimePart = (blockFlags_ & kMimePartFlag) != 0;
    if (detectPart_) endDetection();  // the held lines come before the marker
    if (zone_ == Zone::Headers && mimePart) {
        flushHeader();
        endHeaders(false);  // the marker stands for the empty line that ends them
    }
    if (mimePart && zone_ == Zone::Body && body_ == BodyKind::Encoded) {
        zone_ = Zone::AfterBlock;
        body_ = BodyKind::Container;
        const bool attachment = isAttachment();
        if (attachment) {
            MailAttachment found;
            found.index = static_cast<unsigned>(attachments_.size() + 1);
            found.name = partName().empty() ? markerNameOfPart() : partName();
            found.encoding = "base64";
            found.contentType = typeOf();
            found.contentId = part_.contentId;
            found.disposition = part_.disposition;
            found.embedded = true;
            found.position = blockPosition_;
            found.flags = blockFlags_;
            pushAttachment(std::move(found));
        }
        if (showsAsText()) {
            auto pending = std::make_unique<PendingBody>();
            pending->position = blockPosition_;
            pending->flags = blockFlags_;
            decideHeaderCharset(part_.charset);
            pending->name = markerName_;
            pending->html = typeOf() == "text/html";
            pending->alternatives = alternativesHere();
            textParts_.push_back({static_cast<unsigned>(textParts_.size() + 1), typeOf(), part_.charset, "", "base64", ""});
            bool open = false;
            pending->decoder = choosePartDecoder(textParts_.size() - 1, {}, &open);
            if (open) pending->openPart = textParts_.size() - 1;
            pendingBody_ = std::move(pending);
            return;
        }
        assert(attachment);  // a part not shown as text is one
        emitMarker(attachments_.back().name);
        return;
    }
    // A uuencoded, xxencoded or table-encoded block in a body.
    MailAttachment attachment;
    attachment.index = static_cast<unsigned>(attachments_.size() + 1);
    attachment.name = markerName_;
    attachment.encoding = EncodingName(blockFlags_);
    attachment.embedded = true;
    attachment.position = blockPosition_;
    attachment.flags = blockFlags_;
    pushAttachment(std::move(attachment));
    emitMarker(markerName_);
}

// ---- reading ----

void MailView::readToEnd(Document &document, const ReadPolicy &policy) {
    detail::TakeMissingFunction();  // a failure of an earlier read on this thread is not this one's
    for (;;) {
        bool more = document.read(policy);
        if (bodyStartWanted_ && located_) attachments_[*located_].bodyStart = document.position();
        bodyStartWanted_ = false;
        if (pendingBody_) decodePendingBody(document);
        if (!more) break;
    }
    finish();
    if (options_.body) gatherWords();
    if (options_.headerFields) detail::FillMailFields(ownFields_, headerCharset_, fields_);
    ownFields_.clear();
    // GMime could not be loaded for a header field: reported now, outside
    // the filter's calls, which nothing may throw through.
    if (std::string missing = detail::TakeMissingFunction(); !missing.empty()) throw LibraryError(missing);
}

void MailView::decodePendingBody(Document &document) {
    std::unique_ptr<PendingBody> body = std::move(pendingBody_);
    emitUtf8("\n");  // the empty line after the part's headers, which the marker stood for
    // The stream may have gone past the part's end: it stands where the marker was.
    startBodyPiece(body->html ? BodyPiece::Kind::Html : BodyPiece::Kind::Plain, std::move(body->alternatives));
    std::string text;
    bool lastWasCr = false;
    auto take = [&](std::string_view utf8) {
        // Line ends become "\n", whatever the part wrote.
        for (char c : utf8) {
            if (c == '\n' && lastWasCr) {
                lastWasCr = false;
                continue;
            }
            lastWasCr = c == '\r';
            text.push_back(c == '\r' ? '\n' : c);
        }
    };
    try {
        std::unique_ptr<EmbeddedFile> file = document.openEmbedded(body->position, body->flags);
        std::string piece(kPieceSize, '\0');
        for (;;) {
            size_t n = file->read(piece.data(), piece.size());
            if (n == 0) break;
            if (body->openPart) {  // decided on the first bytes, as a part held for detection is
                body->decoder = choosePartDecoder(*body->openPart, std::string_view(piece.data(), std::min(n, kDetectedBytes)));
                body->openPart.reset();
            }
            std::string utf8;
            if (body->decoder) {
                body->decoder->put(std::string_view(piece.data(), n), utf8);
            } else {
                for (size_t i = 0; i < n; ++i) stream_->put(static_cast<unsigned char>(piece[i]), utf8);
            }
            take(utf8);
            if (text.size() >= kFlushSize) {
                emitUtf8(text);
                text.clear();
            }
        }
        std::string rest;
        if (body->decoder) body->decoder->finish(rest);
        take(rest);
    } catch (const DocumentError &) {
        text += MarkerText(body->name);
    }
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    emitUtf8(text);
    capturing_.reset();
}

// ---- output ----

void MailView::emitStream(std::string_view bytes, bool lineEnds) {
    // Room for every code's bytes: a single-byte set writes at most eight
    // (its glyph, padded), any other set at most kMaxBytesPerCode.
    size_t perCode = stream_->kind() == CharSetKind::SingleByte || stream_->kind() == CharSetKind::Unknown
                         ? 8
                         : CharSetDecoder::kMaxBytesPerCode;
    size_t at = out_.size();
    out_.resize(at + (bytes.size() + 1) * perCode);
    char *p = out_.data() + at;
    for (char c : bytes) p = stream_->put(static_cast<unsigned char>(c), p);
    if (lineEnds) p = stream_->endLine(p);
    out_.resize(static_cast<size_t>(p - out_.data()));
    captured(at);
    if (out_.size() >= kFlushSize) flushFull();
}

void MailView::emitUtf8(std::string_view utf8) {
    if (capturing_) keepWords(utf8);
    out_.append(utf8);
    if (out_.size() >= kFlushSize) flushFull();
}

// The output has reached kFlushSize: given to the sink, unless headers wait
// for the message's charset and it is not too much to keep.
void MailView::flushFull() {
    if (!held_.empty() && out_.size() < kHoldSize) return;
    finish();
}

void MailView::emitMarker(const std::string &name) {
    const std::optional<size_t> part = capturing_;  // a text part the marker stands in
    std::optional<size_t> into = part;
    if (options_.body && !into) {
        startBodyPiece(BodyPiece::Kind::Marker, alternativesHere());
        into = capturing_;
    }
    capturing_.reset();
    emitLine(MarkerText(name));
    // A marker's name may be the filter's bytes: the body holds only UTF-8.
    if (into) bodyPieces_[*into].text += detail::ValidUtf8(MarkerText(name) + "\n");
    capturing_ = part;
}

// The multipart/alternative parts the current part stands in.
std::vector<std::pair<unsigned, unsigned>> MailView::alternativesHere() const {
    std::vector<std::pair<unsigned, unsigned>> here;
    if (!options_.body) return here;
    for (const Multipart &m : multiparts_)
        if (m.type == "multipart/alternative") here.emplace_back(m.serial, m.partCount);
    return here;
}

// A forwarded message's words are its own document's: not kept here.  Past
// kBodyBytes the rest is let go, cut where a character begins (the body's
// last line is then given its line end, as every line is).
void MailView::keepWords(std::string_view utf8) {
    assert(capturing_);
    if (bodyPieces_[*capturing_].forwarded || wordsCut_) return;
    if (utf8.size() > kBodyBytes - wordBytes_) {
        size_t keep = kBodyBytes - wordBytes_;
        while (keep > 0 && (static_cast<unsigned char>(utf8[keep]) & 0xC0) == 0x80) --keep;
        bodyPieces_[*capturing_].text.append(utf8.substr(0, keep));
        wordsCut_ = true;  // nothing more, not even a character that would fit
        fields_.cut.emplace_back("body");
        return;
    }
    bodyPieces_[*capturing_].text.append(utf8);
    wordBytes_ += utf8.size();
}

// The words from here on are a piece of the body of this kind.
void MailView::startBodyPiece(BodyPiece::Kind kind, std::vector<std::pair<unsigned, unsigned>> alternatives) {
    if (!options_.body) return;
    bodyPieces_.push_back(BodyPiece{kind, {}, std::move(alternatives), !forwarded_.empty()});
    capturing_ = bodyPieces_.size() - 1;
}

// The body from its pieces: of each multipart/alternative the first part
// that holds text of the preferred kind, else the first that holds text of
// the other kind, else all of them.
void MailView::gatherWords() {
    using Kind = BodyPiece::Kind;
    const Kind preferred = options_.preferHtml ? Kind::Html : Kind::Plain;
    const Kind other = options_.preferHtml ? Kind::Plain : Kind::Html;
    struct Choice {
        unsigned preferred = 0, other = 0;  // the first part holding that kind; 0: none
    };
    std::map<unsigned, Choice> choices;
    for (const BodyPiece &piece : bodyPieces_)
        for (const auto &[serial, part] : piece.alternatives) {
            Choice &c = choices[serial];
            if (piece.kind == preferred && c.preferred == 0) c.preferred = part;
            if (piece.kind == other && c.other == 0) c.other = part;
        }
    auto chosen = [&choices](const BodyPiece &piece) {
        for (const auto &[serial, part] : piece.alternatives) {
            const Choice &c = choices[serial];
            unsigned wanted = c.preferred != 0 ? c.preferred : c.other;
            if (wanted != 0 && wanted != part) return false;
        }
        return true;
    };
    words_.clear();
    for (BodyPiece &piece : bodyPieces_) {
        if (piece.forwarded || !chosen(piece)) continue;
        if (!words_.empty() && words_.back() != '\n') words_.push_back('\n');
        if (piece.kind == Kind::Html)
            words_ += detail::HtmlToText(piece.text);
        else if (words_.empty())
            words_ = std::move(piece.text);  // the words of most mails: not copied
        else
            words_ += piece.text;
    }
    if (!words_.empty() && words_.back() != '\n') words_.push_back('\n');  // every line ends
    bodyPieces_.clear();
}

bool MailView::finish() {
    if (!held_.empty()) decideHeaderCharset("");  // the end, or too much kept: detection decides
    if (failed_) {
        out_.clear();
        return false;
    }
    if (sink_ && !out_.empty() && !sink_->write(out_)) failed_ = true;
    out_.clear();
    return !failed_;
}

}  // namespace vs_text::hostkit
