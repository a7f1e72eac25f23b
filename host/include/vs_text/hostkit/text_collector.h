/*
 * text_collector.h - the filter's stream as UTF-8 text, mail fields and
 * attachment markers.
 *
 * A TextCollector is the OutputHandler of a host that wants the text:
 *   - characters are converted from the stream's character set to UTF-8;
 *   - a break of type 1 is a newline, a break of type 11 adds nothing (the
 *     line goes on), the end of input adds nothing;
 *   - special character 1 is a tab, 4 a form feed, 5 a newline;
 *   - the From, Subject and Date values the filter sends again in tagged runs
 *     are metadata: kept in mailFields(), not repeated in the text (the
 *     header lines themselves are text); preamble lines are text;
 *   - an encoded-block marker becomes "[attachment: NAME]" on its own line and
 *     an AttachmentMarker, with the position and flags word VwDoSpecial needs.
 * The text goes to a TextSink in pieces of about 64 KiB, so memory does not
 * grow with the document; a null sink discards it.  The text's characters
 * are written by the document's direct routine (DirectChars); those of a
 * mail field or a marker's name come through onChar.
 */
#ifndef VS_TEXT_HOSTKIT_TEXT_COLLECTOR_H
#define VS_TEXT_HOSTKIT_TEXT_COLLECTOR_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/document.h"

namespace vs_text::hostkit {

class TextSink {
public:
    virtual ~TextSink() = default;
    // False when the text could not be written; nothing more is sent then.
    virtual bool write(std::string_view utf8) = 0;
};

class StringSink : public TextSink {
public:
    bool write(std::string_view utf8) override {
        text.append(utf8);
        return true;
    }
    std::string text;
};

struct AttachmentMarker {
    unsigned index = 0;     // 1, 2, ... in the order of the stream
    std::string name;       // as the marker shows it; may be empty or unsafe
    uint32_t position = 0;  // where the encoded block starts, for VwDoSpecial
    uint32_t flags = 0;     // the flags word, for VwDoSpecial
};

// What the low half of a marker's flags word says about its encoding.
std::string EncodingName(uint32_t flags);

// The line that stands for an embedded file in the text: "[attachment: NAME]"
// with control characters shown as '?', or "[attachment]" for no name.
std::string MarkerText(const std::string &name);

// One address of an address field, as Python's email.headerregistry reads it.
struct MailAddressEntry {
    std::optional<std::string> name;  // the display name, UTF-8; nullopt when there is none
    std::string address;              // local-part@domain; "" when the name came with no address
};

// The address fields of a message: the first field of each name, its
// groups flattened and comments dropped.
struct MailAddressFields {
    std::vector<MailAddressEntry> from, sender, replyTo, to, cc, bcc;
};

struct MailFields {
    std::optional<std::string> from, subject, date;  // UTF-8, as the header lines show them
    std::vector<std::string> cut;  // those kept to their first bytes only: "from", "subject", "date"
    // Read from the message's own header block by the mail view (empty for
    // the fields a plain stream's first lines give):
    std::vector<std::pair<std::string, std::string>> headers;  // every field in order: name, value decoded
    MailAddressFields addresses;
    std::optional<std::string> messageId;         // without its angle brackets
    std::vector<std::string> inReplyTo, references;
    std::optional<std::string> dateIso;           // RFC 3339 with the mail's offset; nullopt: Date unreadable
};

class TextCollector : public OutputHandler {
public:
    static constexpr size_t kFlushSize = 64 * 1024;

    explicit TextCollector(TextSink *sink);
    ~TextCollector() override;

    // Sets the character set the stream's characters are in; call it after
    // the Document is open (Document::charSet) and before reading.
    void start(uint32_t charSet);
    // Writes out what is still buffered; false when the sink failed.
    bool finish();

    const MailFields &mailFields() const { return fields_; }
    const std::vector<AttachmentMarker> &markers() const { return markers_; }
    bool failed() const { return failed_; }

    void onChar(uint32_t code) override;
    void onSpecialChar(uint32_t code) override;
    void onBreak(uint32_t type, uint32_t arg, int32_t answer) override;
    void onTagBegin(uint32_t tagType, uint32_t tagId, const void *data) override;
    void onTagEnd(uint32_t tagType, uint32_t tagId) override;
    void onControl(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) override;
    bool wantsStop() const override { return failed_; }
    DirectChars *directChars() override { return route_ == Route::Text ? &out_ : nullptr; }
    void drainDirectChars() override { finish(); }

private:
    // Where characters go: the text, a mail field's value, a marker's name.
    enum class Route { Text, Field, MarkerName };

    void onTaggedChar(uint32_t code);
    void append(std::string_view bytes);
    void newLine();
    void endField();
    void endMarker();
    bool atLineStart() const { return out_.end == lineStart_; }

    TextSink *sink_;
    uint32_t charSet_ = 0;
    std::unique_ptr<CharSetDecoder> text_;
    std::unique_ptr<CharSetDecoder> field_;  // a fresh one per mail field
    // The text not yet given to the sink: kFlushSize bytes and room for one
    // more code beyond them.  out_ writes into it, with the text's decoder,
    // and is flushed at kFlushSize.
    std::unique_ptr<char[]> buffer_;
    DirectChars out_;
    const char *lineStart_;  // where out_.end stands at the start of a line; null when it is not there
    bool failed_ = false;

    Route route_ = Route::Text;
    int fieldId_ = -1;       // the mail field being received
    std::string fieldText_;
    MailFields fields_;

    std::string markerName_;
    uint32_t pendingPosition_ = 0, pendingFlags_ = 0;
    std::vector<AttachmentMarker> markers_;
};

}  // namespace vs_text::hostkit

#endif
