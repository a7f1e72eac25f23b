/*
 * record.h - the document model of the reading route: what one document
 * (a file, standard input, a message of a mailbox, an attachment read as a
 * document) is, as every command and the Python module see it.
 *
 * A DocumentRecord says where the document came from, the type it was read
 * as and why, its character set, its fields, its text parts and
 * attachments (each with the source of its bytes), whether a limit cut it
 * short, and its text or the error that stopped it.  The fields are kept
 * in one struct, DocumentFields; the members a record shows, and in which
 * order, are set down in one place (record_shape.h) for info's JSON,
 * extract's lines and the Python module's dicts alike.
 */
#ifndef VS_TEXT_READING_RECORD_H
#define VS_TEXT_READING_RECORD_H

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vs_text/hostkit/mail_view.h"
#include "vs_text/hostkit/text_collector.h"
#include "vs_text/reading/attachment_source.h"
#include "vs_text/reading/text_spool.h"
#include "vs_text/reading/type_choice.h"

namespace vs_text::reading {

// The fields of a document: those of its mail (or news) header block,
// decoded, as UTF-8; absent (or empty) when the document has no such field.
struct DocumentFields : vs_text::hostkit::MailFields {
    static DocumentFields Of(const vs_text::hostkit::MailFields &mail) { return {mail}; }
    static DocumentFields Of(vs_text::hostkit::MailFields &&mail) { return {std::move(mail)}; }
};

// One attachment of a document.
struct AttachmentEntry {
    unsigned index = 0;       // 1, 2, ... in the order of the document
    std::string name;         // the part's own name, else the marker's; may be empty or unsafe
    std::string encoding;     // "base64", "uuencode", "quoted-printable", "7bit", ...
    std::string contentType;  // "" for a block outside the MIME parts
    std::optional<std::string> contentId;  // Content-ID without its brackets
    std::string disposition;  // "attachment", "inline", ... lower case; "" when not said
    unsigned message = 0;     // the forwarded message attachment it is a part of; 0: the document's own
    AttachmentSource source;  // where its bytes come from
    // What reading its bytes gave (extract and info read them):
    uint64_t size = 0;        // the decoded bytes
    std::string sha256;       // their digest; "" when not taken or when decoding failed
    std::string written;      // the file written in the attachment folder, or ""
    std::string error;        // why the bytes could not be decoded or written, or ""
};

// Why a document could not be read.
struct RecordError {
    std::string stage;    // "open", "read", "output", "limit", "binary"
    std::string message;  // names the file and the cause
};

struct DocumentRecord {
    std::string id;               // the path, "path#offset" for a message, "PARENT!INDEX" for an attachment
    std::string path;             // the input it came from, as listed
    std::string parent;           // an attachment read as a document: its document's id
    std::string name;             //   and its name
    unsigned depth = 0;           // 0 for inputs, 1 for their attachments, ...
    unsigned message = 0;         // a message of a mailbox: 1, 2, ...; 0 otherwise
    uint64_t messageOffset = 0;   //   where its "From " line starts
    std::optional<std::pair<uint64_t, uint64_t>> range;  // [start, end) of the input read
    TypeChoice type{};
    uint32_t charSet = 0;         // the stream's character set
    DocumentFields fields;
    std::vector<vs_text::hostkit::MailTextPart> textParts;  // a mail's parts shown as text
    std::vector<AttachmentEntry> attachments;
    std::string limit;            // "timeout" or "max-size" when a limit cut it short
    std::string skipped;          // "binary": binary data, not read (type.binary says why); "" when read
    std::string textFile;         // with a text folder: the file holding the text
    std::unique_ptr<TextSpool> text;  // without one: the text (escaped, by default); null when left out
    std::optional<std::string> body;  // a mail's words (ReadSettings::body); nullopt for other documents
    std::optional<RecordError> error;
    // The record's JSON line as far as it does not come from the text spool,
    // once PrepareRecordJson formatted it ahead of its turn; "" before.
    std::string json;
    // The record in another consumer's own form, made ahead of its turn
    // (RunHooks::prepare): the Python module's values of its dict.
    std::any prepared;
};

}  // namespace vs_text::reading

#endif
