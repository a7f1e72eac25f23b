/*
 * extract_document.h - one document in, its record out: the core that
 * "vstext extract" runs on every worker thread and the Python module runs
 * for each call.
 *
 * A document is a file, standard input, or a message of a mailbox (a byte
 * range of its file).  Reading it gives a DocumentRecord: where it came from,
 * the type it was read as and why, its character set, its mail fields, its
 * attachments (decoded once: size, SHA-256, and the file written with an
 * attachment folder), and its text, or the error that stopped it.
 * Attachments that are text are read as documents of their own, up to a
 * depth limit; their records follow their parent's.
 *
 * Everything a call needs is its own (filter instance, decoders, buffers),
 * apart from the FilterLibrary, which only hands out its routine table, and
 * the shared output folders, which lock around the creation of entries.
 */
#ifndef VSTEXT_EXTRACT_DOCUMENT_H
#define VSTEXT_EXTRACT_DOCUMENT_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extract_spool.h"
#include "output_folder.h"
#include "type_choice.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::cli {

// A folder that several workers create entries in.  Entry names are made
// unique by their callers (they derive from document ids), so the lock only
// guards the folder's bookkeeping.
class SharedFolder {
public:
    // Opens or creates the folder; throws CommandError.  Existing entries of
    // the same name are replaced (a resumed run writes them again), never
    // written through.
    explicit SharedFolder(const std::string &path) : folder_(path, /*force=*/true) {}
    OutputFolder::NewFile create(const std::string &name) {
        std::lock_guard<std::mutex> hold(lock_);
        return folder_.create(name);
    }
    void remove(const std::string &name) {
        std::lock_guard<std::mutex> hold(lock_);
        folder_.remove(name);
    }
    std::string pathOf(const std::string &name) const { return folder_.pathOf(name); }

private:
    std::mutex lock_;
    OutputFolder folder_;
};

struct ExtractSettings {
    TypeRequest type;                     // --type: auto or one type
    vs_text::hostkit::ReadPolicy policy;  // --chunk
    uint64_t maxSize = 0;                 // bytes of a document read at most; 0: all
    std::chrono::milliseconds timeout{0}; // per document; 0: none
    unsigned depth = 2;                   // levels of text attachments read as documents
    unsigned pieceJobs = 1;               // threads reading a file over 4 GiB in pieces; 0: all cores
    SharedFolder *textFolder = nullptr;        // --text-dir, or null: text in the record
    SharedFolder *attachmentFolder = nullptr;  // --attachments, or null: not written
};

// An ordinary file the lister opened (it read the file's first bytes),
// passed on with its document so that the reader does not open it again.
// held counts the files of one lister still open in this way, which it
// keeps bounded.
class OpenedFile {
public:
    OpenedFile(std::shared_ptr<vs_text::hostkit::LargeFile> file, std::shared_ptr<std::atomic<unsigned>> held)
        : file_(std::move(file)), held_(std::move(held)) {
        ++*held_;
    }
    ~OpenedFile() { --*held_; }
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

    const std::shared_ptr<vs_text::hostkit::LargeFile> &file() const { return file_; }

private:
    std::shared_ptr<vs_text::hostkit::LargeFile> file_;
    std::shared_ptr<std::atomic<unsigned>> held_;
};

// Where a document's bytes are.
struct DocumentSource {
    std::string path;          // as listed; "-" is standard input
    bool message = false;      // a message of a mailbox (id "path#offset"):
    uint64_t offset = 0;       //   where its separator line starts in the file,
    uint64_t start = 0;        //   where its bytes start (after that line),
    uint64_t length = 0;       //   and how many there are
    uint64_t size = 0;         // bytes, for progress (0 when not known)
    std::string listingError;  // why the listing could not take it ("" when it could)
    std::shared_ptr<OpenedFile> opened{};  // the file, already open; null: opened by path
};

// The id of a source: its path, or "path#offset" for a message.
std::string SourceId(const DocumentSource &source);

struct AttachmentFacts {
    unsigned index = 0;
    std::string name;       // as the marker shows it
    std::string encoding;   // "base64", "uuencode", ...
    uint64_t size = 0;      // decoded bytes
    std::string sha256;     // of the decoded bytes; "" when decoding failed
    std::string written;    // the file written in the attachment folder, or ""
    std::string error;      // why it could not be decoded or written, or ""
    uint32_t position = 0;  // the marker's block position and flags word,
    uint32_t flags = 0;     //   to decode it again (ReadAttachment)
};

struct RecordError {
    std::string stage;    // "open", "read", "output", "limit"
    std::string message;  // names the file and the cause
};

struct DocumentRecord {
    std::string id;
    std::string path;
    std::string parent;          // a text attachment: its document's id
    std::string name;            // a text attachment: its name
    unsigned depth = 0;          // 0 for inputs, 1 for their attachments, ...
    std::optional<std::pair<uint64_t, uint64_t>> range;  // [start, end) in the file
    TypeChoice type{0, "", ""};
    uint32_t charSet = 0;
    vs_text::hostkit::MailFields mail;
    std::vector<AttachmentFacts> attachments;
    std::string limit;           // "timeout" or "max-size" when a limit cut it short
    std::string textFile;        // with a text folder: the file holding the text
    std::unique_ptr<TextSpool> text;  // without one: the text, escaped
    std::optional<RecordError> error;
    // The record's JSON line as far as it does not come from the text spool,
    // once PrepareRecordJson formatted it ahead of its turn; "" before.
    std::string json;
};

// Reads one source with the settings: its record first, then the records of
// its text attachments, depth first.  Never throws for a problem of the
// document; that is the record's error.
std::vector<DocumentRecord> ExtractDocument(const vs_text::hostkit::FilterLibrary &library,
                                            const DocumentSource &source, const ExtractSettings &settings);

// The decoded bytes of one attachment of a source (index as in its
// AttachmentFacts), read again from the source: for callers that want the
// bytes only when asked.  Throws CommandError naming the source and cause.
std::string ReadAttachment(const vs_text::hostkit::FilterLibrary &library, const DocumentSource &source,
                           const ExtractSettings &settings, unsigned index);

// The record as one JSON Lines line, newline included.  The text goes out
// last, in pieces, so a large one is never copied whole: write receives the
// pieces in order and returns false to stop.
bool WriteRecordJson(const DocumentRecord &record, const std::function<bool(std::string_view)> &write);
// Formats the record's line ahead of its turn in the output (into
// record.json), so that the turn only copies it out.  The record must not
// change afterwards.
void PrepareRecordJson(DocumentRecord &record);
// Appends the pieces of a prepared record's line, in order, when all of them
// are in memory (they stay valid while the record lives); false, with nothing
// appended, when it is not prepared or its text was spilled to a file, which
// only WriteRecordJson copies out.
bool PreparedJsonPieces(const DocumentRecord &record, std::vector<std::string_view> &pieces);
std::string RecordJson(const DocumentRecord &record);

}  // namespace vs_text::cli

#endif
