/*
 * document_reader.h - the reading route: what an input is, decided once,
 * and each of its documents read into a DocumentRecord, for every command
 * and the Python module alike.
 *
 * An input is one of four things:
 *   - a mailbox: its first line is a mailbox's separator line ("From ", the
 *     sender and the date with its time); each message is a document of its
 *     own, read over its byte range, as mail unless a type is given;
 *   - one mail: a file of type Text Mail, read through the mail view;
 *   - a plain file read in pieces: over 4 GiB (one stream reads at most
 *     that), or large enough when more than one job may read it;
 *   - one plain stream.
 * IsMailbox answers the first question, which the lister asks before it
 * splits a mailbox; ShapeOf answers the others for a document that is a
 * whole input.
 *
 * A document is read by a DocumentReader: opened (the type chosen, the
 * range known; stage "open"), then read (the text into a sink, the fields,
 * text parts and attachments into its record; stage "read").  Its stream
 * stays open afterwards in an OpenDocument, through which its attachments'
 * bytes are read (attachment_source.h).
 */
#ifndef VS_TEXT_READING_DOCUMENT_READER_H
#define VS_TEXT_READING_DOCUMENT_READER_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "vs_text/hostkit/byte_source.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/text_collector.h"
#include "vs_text/reading/attachment_source.h"
#include "vs_text/reading/input.h"
#include "vs_text/reading/record.h"
#include "vs_text/reading/type_choice.h"

namespace vs_text::hostkit {
class MailboxSplitter;
}

namespace vs_text::reading {

// How documents are read.
struct ReadSettings {
    TypeRequest type;                      // --type: auto or one type
    vs_text::hostkit::ReadPolicy policy;   // --chunk
    bool rawHeaders = false;               // mail header lines as they stand
    bool separatorLines = false;           // a mailbox message's text begins with its "From " line
    bool headerFields = true;              // a mail's every header, addresses, ids and date in record.fields
    bool body = false;                     // a mail's words into record.body
    bool bodyAsText = false;               // a mail's text is its words (no header lines, delimiters, ...)
    bool preferHtml = false;               //   of a multipart/alternative the HTML part
    uint64_t maxSize = 0;                  // bytes of a document read at most; 0: all
    std::chrono::milliseconds timeout{0};  // per document; 0: none
    unsigned pieceJobs = 1;                // threads reading one plain file in pieces; 0: all cores
    uint64_t piecesFrom = 0;               // with pieceJobs != 1, plain files this large are read in
                                           // pieces; 0: only those over 4 GiB
    uint64_t pieceSize = 0;                // bytes per piece; 0: the kit's default
};

// An ordinary file opened ahead of its reading (the lister read its first
// bytes), passed on with its document so that the reader does not open it
// again.  held, when given, counts the files of one lister still open in
// this way, which it keeps bounded.
class OpenedFile {
public:
    explicit OpenedFile(std::shared_ptr<vs_text::hostkit::LargeFile> file,
                        std::shared_ptr<std::atomic<unsigned>> held = nullptr, bool copy = false)
        : file_(std::move(file)), held_(std::move(held)), copy_(copy) {
        if (held_) ++*held_;
    }
    ~OpenedFile() {
        if (held_) --*held_;
    }
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

    const std::shared_ptr<vs_text::hostkit::LargeFile> &file() const { return file_; }
    // A copy of standard input or a pipe, which has no part files beside it.
    bool copy() const { return copy_; }

private:
    std::shared_ptr<vs_text::hostkit::LargeFile> file_;
    std::shared_ptr<std::atomic<unsigned>> held_;
    bool copy_;
};

// Where a document's bytes are.
struct DocumentSource {
    std::string path;          // as listed; "-" is standard input
    bool message = false;      // a message of a mailbox (id "path#offset"):
    unsigned number = 0;       //   its number, 1, 2, ...,
    uint64_t offset = 0;       //   where its separator line starts in the file,
    uint64_t start = 0;        //   where its bytes start (after that line),
    uint64_t length = 0;       //   and how many there are
    uint64_t size = 0;         // bytes, for progress (0 when not known)
    std::string listingError;  // why the listing could not take it ("" when it could)
    std::shared_ptr<OpenedFile> opened{};  // the file, already open (for a message: its mailbox); null: opened by path
};

// The id of a source: its path, or "path#offset" for a message.
std::string SourceId(const DocumentSource &source);

// What a record knows of its source before the document is read: its id,
// its path, and for a message its number and where it starts.
void StartRecord(DocumentRecord &record, const DocumentSource &source);

// The message of a record's error: what e says, named after the source's
// input when it does not name it already (stage "open" or "read").
std::string FailureText(const std::string &stage, const DocumentSource &source, const std::exception &e);

// True when the input's first line is a mailbox's separator line.  Throws
// ReadingError when it cannot be read.
bool IsMailbox(const vs_text::hostkit::ByteSource &input);

// The documents of one input, in order: each message of a mailbox (the
// input is looked at once, when made), else the input itself.  Memory does
// not grow with the number of messages.
class InputDocuments {
public:
    // path: the input as listed ("-" for standard input); file: its bytes;
    // head: where its first bytes are looked at, when not in file itself
    // (its FileIo, which has read a small file whole).  Throws ReadingError
    // when they cannot be read.
    InputDocuments(std::string path, std::shared_ptr<OpenedFile> file,
                   const vs_text::hostkit::ByteSource *head = nullptr);
    ~InputDocuments();
    InputDocuments(const InputDocuments &) = delete;
    InputDocuments &operator=(const InputDocuments &) = delete;

    bool mailbox() const { return splitter_ != nullptr; }
    // The next document; false after the last.  Throws ReadingError when
    // the mailbox cannot be read further.
    bool next(DocumentSource &source);

private:
    std::string path_;
    std::shared_ptr<OpenedFile> file_;
    std::unique_ptr<vs_text::hostkit::MailboxSplitter> splitter_;  // null: not a mailbox
    bool done_ = false;
};

// What a whole input that is no mailbox is read as.
enum class InputShape {
    Mail,           // Text Mail: through the mail view
    PlainInPieces,  // through consecutive windows, in pieces
    PlainStream,    // one stream
};

// The one decision for a whole input, given the type it is read as.
InputShape ShapeOf(const OpenedInput &input, const TypeChoice &type, const ReadSettings &settings);

// A document read, its stream still open: its attachments' bytes are read
// through it.  Belongs to the thread that read it.
class OpenDocument {
public:
    ~OpenDocument();
    OpenDocument(const OpenDocument &) = delete;
    OpenDocument &operator=(const OpenDocument &) = delete;

    // The bytes of one of its record's attachments.  Throws ReadingError, or
    // DocumentError when the filter cannot open a block.
    std::unique_ptr<AttachmentReader> openAttachment(const AttachmentEntry &entry);

    struct Parts;  // the stream, its handler and its filter instance (document_reader.cpp)

private:
    friend class DocumentReader;
    explicit OpenDocument(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

class DocumentReader {
public:
    DocumentReader(const vs_text::hostkit::FilterLibrary &library, const ReadSettings &settings)
        : library_(library), settings_(settings) {}

    // Opens the source's stream: its type chosen, its range in the record.
    // Throws ReadingError naming the file (the stage "open").
    std::unique_ptr<OpenDocument> open(const DocumentSource &source, DocumentRecord &record) const;
    // The same for an input already open (a copy of an attachment).
    std::unique_ptr<OpenDocument> open(OpenedInput input, DocumentRecord &record) const;

    // Reads the opened document: its text to sink (null: none), its type,
    // character set, fields, text parts and attachments into the record; a
    // limit that cut it short in record.limit.  False when the sink failed.
    // Throws ReadingError and the host kit's errors (the stage "read").
    bool read(OpenDocument &document, DocumentRecord &record, vs_text::hostkit::TextSink *sink) const;

    const ReadSettings &settings() const { return settings_; }

private:
    bool writeSeparator(const OpenDocument::Parts &parts, vs_text::hostkit::TextSink *sink) const;

    const vs_text::hostkit::FilterLibrary &library_;
    const ReadSettings &settings_;
};

// The bytes of one attachment of a source's document, read again from the
// source without reading the document: for callers that want them later.
// Throws ReadingError naming the source and the cause.
std::unique_ptr<AttachmentReader> ReopenAttachment(const vs_text::hostkit::FilterLibrary &library,
                                                   const DocumentSource &source, const AttachmentEntry &entry);

// What a front end does with the documents of one input (ReadInput).
class DocumentVisitor {
public:
    virtual ~DocumentVisitor() = default;
    // Once, before the first document: the input as shown, the type the
    // input as a whole is read as, and whether it is a mailbox.
    virtual void begin(const std::string & /*displayName*/, const TypeChoice & /*type*/, bool /*mailbox*/) {}
    // Where the text of the documents goes; null: nowhere.
    virtual vs_text::hostkit::TextSink *textSink() { return nullptr; }
    // A document read, its stream still open.  False ends the input.
    virtual bool read(DocumentRecord &record, OpenDocument &document) = 0;
    // A document that could not be read (record.error says why).
    virtual void failed(const DocumentRecord &record) = 0;
};

// Reads every document of one input ("-": standard input) in order: each
// message of a mailbox, else the input as one document.  False when a
// document's text could not be written (the rest is not read).  Throws
// ReadingError when the input cannot be opened.
bool ReadInput(const vs_text::hostkit::FilterLibrary &library, const std::string &argument,
               const ReadSettings &settings, DocumentVisitor &visitor);

}  // namespace vs_text::reading

#endif
