/*
 * extract_document.cpp - reading one document into its record: open, choose
 * the type, read the stream into the text spool or text file under the
 * limits, decode each attachment once, and read text attachments as
 * documents of their own.
 */
#include "extract_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>

#include "input.h"
#include "mail_reading.h"
#include "messages.h"
#include "sha256.h"
#include "text_pieces.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/mail_view.h"

namespace vs_text::cli {

namespace {

using Clock = std::chrono::steady_clock;
using vs_text::hostkit::AttachmentMarker;
using vs_text::hostkit::Document;
using vs_text::hostkit::EmbeddedFile;
using vs_text::hostkit::FileIo;
using vs_text::hostkit::FilterLibrary;
using vs_text::hostkit::TextCollector;

constexpr size_t kPieceSize = 64 * 1024;
// How far into an attachment we look for a NUL byte before taking it as text.
constexpr size_t kTextSniffSize = 8 * 1024;

// A handler (TextCollector, MailView) that also stops the read once the
// document's deadline has passed.  The clock is looked at every
// kClockStride breaks only.
template <class Handler>
class Limited : public Handler {
public:
    static constexpr unsigned kClockStride = 16;

    template <class... Arguments>
    explicit Limited(std::optional<Clock::time_point> deadline, Arguments &&...arguments)
        : Handler(std::forward<Arguments>(arguments)...), deadline_(deadline) {}
    bool wantsStop() const override {
        if (Handler::wantsStop() || timedOut_) return true;
        if (!deadline_ || ++calls_ % kClockStride != 0) return false;
        timedOut_ = Clock::now() >= *deadline_;
        return timedOut_;
    }
    bool timedOut() const { return timedOut_; }

private:
    std::optional<Clock::time_point> deadline_;
    mutable unsigned calls_ = 0;
    mutable bool timedOut_ = false;
};

// One attachment as the handler reported it: decoded through the
// sub-stream (embedded), or already decoded (bytes).
struct FoundAttachment {
    AttachmentFacts facts;  // index, name, encoding, position, flags
    bool embedded = true;
    const std::string *bytes = nullptr;
    uint64_t windowStart = 0;  // a file over 4 GiB: where the window its marker came from starts
};

// The first bytes of a source: what --max-size lets be read of a file that
// is still over 4 GiB.
class SourceHead final : public vs_text::hostkit::ByteSource {
public:
    SourceHead(std::shared_ptr<const ByteSource> source, uint64_t length)
        : source_(std::move(source)), length_(std::min(length, source_->size())) {}
    ssize_t readAt(uint64_t offset, void *buffer, size_t count) const override {
        if (offset >= length_) return 0;
        return source_->readAt(offset, buffer, static_cast<size_t>(std::min<uint64_t>(count, length_ - offset)));
    }
    uint64_t size() const override { return length_; }
    const std::string &name() const override { return source_->name(); }

private:
    std::shared_ptr<const ByteSource> source_;
    uint64_t length_;
};

// A sink that passes the text on until the document's deadline, then fails
// so that the piece reader stops.
class DeadlineSink final : public vs_text::hostkit::TextSink {
public:
    DeadlineSink(vs_text::hostkit::TextSink &target, std::optional<Clock::time_point> deadline)
        : target_(target), deadline_(deadline) {}
    bool write(std::string_view utf8) override {
        if (deadline_ && Clock::now() >= *deadline_) {
            timedOut_ = true;
            return false;
        }
        return target_.write(utf8);
    }
    bool timedOut() const { return timedOut_; }

private:
    vs_text::hostkit::TextSink &target_;
    std::optional<Clock::time_point> deadline_;
    bool timedOut_ = false;
};

// An entry of an output folder that is removed at the end of its scope
// unless it was kept: no half-written file is left behind a failure.
struct PendingEntry {
    SharedFolder *folder = nullptr;
    std::string name;
    ~PendingEntry() {
        if (folder && !name.empty()) folder->remove(name);
    }
    void hold(SharedFolder *in, const std::string &entry) {
        folder = in;
        name = entry;
    }
    void keep() { name.clear(); }
};

// A file descriptor closed at the end of its scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string ErrnoText() { return std::strerror(errno); }

// The first 16 hex digits of the SHA-256 of a document id: a stable name
// for the files a document leaves in the output folders.
std::string IdTag(const std::string &id) { return Sha256Hex(id).substr(0, 16); }

bool HasTextExtension(const std::string &name) {
    static const char *const kExtensions[] = {".txt", ".text", ".eml", ".log", ".csv", ".md", ".asc", ".nws"};
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char *extension : kExtensions) {
        size_t n = std::strlen(extension);
        if (lower.size() > n && lower.compare(lower.size() - n, n, extension) == 0) return true;
    }
    return false;
}

// What a document is read through: the whole input, or a window over part
// of it (a mailbox message, or the first bytes under --max-size).
struct Stream {
    std::optional<InputFile> input;  // a whole input, when it is one
    std::unique_ptr<vs_text::hostkit::FileWindow> window;
    IoObject *io = nullptr;
    std::string filterName;  // for the names of part files; "" for a window
    std::unique_ptr<vs_text::hostkit::PrefixedIo> marked{};  // UTF-16 found little-endian without a mark
    std::string lineEnd = "\n";  // the first line's end, for the mail view's attachments
    // Set when the input is over 4 GiB: it is read through consecutive
    // windows of this, and io is not used.
    std::shared_ptr<const vs_text::hostkit::ByteSource> windows;
};

// The bytes of one attachment, kept when a caller asks for them.
struct Capture {
    unsigned index;
    std::string bytes;
};

struct Reader {
    const FilterLibrary &library;
    const ExtractSettings &settings;
    Capture *capture_ = nullptr;

    // A whole input (a file, standard input, an attachment), with its type;
    // a window over its first maxSize bytes when it is longer (the record
    // then says so).
    Stream OpenInputStream(InputFile input, DocumentRecord &record) const {
        record.type = ChooseType(settings.type, *input.file, library);
        Stream stream;
        stream.input.emplace(std::move(input));
        FileIo &file = *stream.input->file;
        stream.io = file.io();
        stream.filterName = stream.input->filterName;
        std::shared_ptr<const vs_text::hostkit::ByteSource> whole = stream.input->whole;
        if (!whole) whole = std::make_shared<InputByteSource>(file, stream.input->displayName);
        const bool overOneStream = OverOneStream(*stream.input);
        if (settings.maxSize != 0 && whole->size() > settings.maxSize) {
            record.limit = "max-size";
            if (settings.maxSize > vs_text::hostkit::FileWindow::kMaxLength) {
                stream.windows = std::make_shared<SourceHead>(whole, settings.maxSize);
            } else {
                stream.window = std::make_unique<vs_text::hostkit::FileWindow>(whole, 0, settings.maxSize);
                stream.io = stream.window->io();
                stream.filterName.clear();
            }
        } else if (overOneStream) {
            stream.windows = whole;
        }
        if (stream.windows && ReadsAsMail(record.type))
            throw CommandError("cannot read " + Quote(stream.input->displayName) +
                               ": too large for one stream (at most 4 GiB) as a single mail");
        stream.io = StreamInput(record.type, stream.io, stream.marked);
        stream.lineEnd = LineEndAt(InputByteSource(file, stream.input->displayName), 0);
        return stream;
    }

    // A message of a mailbox: a window over its range, read as mail unless
    // a type was given.
    Stream OpenMessageStream(const DocumentSource &source, DocumentRecord &record) const {
        constexpr int kTextMail = 1132;
        record.type = settings.type.automatic
                          ? TypeChoice{kTextMail, library.typeName(kTextMail), "auto: a message of a mailbox"}
                          : TypeChoice{settings.type.fileId, library.typeName(settings.type.fileId), "given with --type"};
        uint64_t length = source.length;
        if (settings.maxSize != 0 && length > settings.maxSize) {
            length = settings.maxSize;
            record.limit = "max-size";
        }
        Stream stream;
        auto file = vs_text::hostkit::LargeFile::Open(source.path);
        stream.window = std::make_unique<vs_text::hostkit::FileWindow>(file, source.start, length);
        stream.io = stream.window->io();
        stream.lineEnd = LineEndAt(*file, source.start);
        return stream;
    }

    std::optional<Clock::time_point> Deadline() const {
        if (settings.timeout.count() <= 0) return std::nullopt;
        return Clock::now() + settings.timeout;
    }

    // Opens a source's stream; its range goes into the record.  Throws.
    Stream Open(const DocumentSource &source, DocumentRecord &record) const {
        if (source.message) {
            record.range = {source.start, source.start + source.length};
            return OpenMessageStream(source, record);
        }
        InputFile input = source.opened ? OpenedInput(source.opened->file()) : OpenInput(source.path, true);
        record.range = {0, input.whole ? input.whole->size() : input.file->size()};
        return OpenInputStream(std::move(input), record);
    }

    // Reads a stream into record; appends the records of its text
    // attachments to out.  Throws CommandError or the host kit's errors.
    void read(Stream &stream, DocumentRecord &record, std::vector<DocumentRecord> &out) {
        auto deadline = Deadline();
        Descriptor textFile;
        PendingEntry textEntry;
        std::unique_ptr<vs_text::hostkit::TextSink> sink;
        if (settings.textFolder) {
            std::string name = IdTag(record.id) + ".txt";
            textFile.fd = settings.textFolder->create(name).fd;
            textEntry.hold(settings.textFolder, name);
            record.textFile = settings.textFolder->pathOf(name);
            sink = std::make_unique<TextFileSink>(textFile.fd);
        } else {
            record.text = std::make_unique<TextSpool>(record.range ? record.range->second - record.range->first : 0);
        }
        vs_text::hostkit::TextSink *target = sink ? sink.get() : record.text.get();
        std::vector<FoundAttachment> found;
        std::unique_ptr<vs_text::hostkit::OutputHandler> handler;  // outlives the document
        std::unique_ptr<Document> document;
        bool written = stream.windows          ? readInPieces(stream, record, target, deadline, found)
                       : ReadsAsMail(record.type) ? readMail(stream, record, target, deadline, handler, document, found)
                                                : readPlain(stream, record, target, deadline, handler, document, found);
        if (record.text) record.text->finish();
        if (!written || (textFile.fd >= 0 && ::close(std::exchange(textFile.fd, -1)) != 0)) {
            std::string where = settings.textFolder ? Quote(record.textFile) : std::string("a temporary file");
            throw CommandError("cannot write the text to " + where + ": " + ErrnoText());
        }
        textEntry.keep();
        for (FoundAttachment &attachment : found) {
            if (deadline && Clock::now() >= *deadline) {
                record.limit = "timeout";
                break;
            }
            decodeAttachment(stream, document.get(), attachment, record, out);
        }
    }

    // The stream through a TextCollector; false when the sink failed.
    bool readPlain(Stream &stream, DocumentRecord &record, vs_text::hostkit::TextSink *target,
                   std::optional<Clock::time_point> deadline,
                   std::unique_ptr<vs_text::hostkit::OutputHandler> &handler, std::unique_ptr<Document> &document,
                   std::vector<FoundAttachment> &found) {
        auto collector = std::make_unique<Limited<TextCollector>>(deadline, target);
        document = std::make_unique<Document>(library, stream.io, record.type.fileId, stream.filterName, *collector);
        record.charSet = document->charSet();
        collector->start(document->charSet());
        document->readToEnd(settings.policy);
        bool written = collector->finish();
        if (collector->timedOut()) record.limit = "timeout";  // it cut the text shorter than max-size
        record.mail = collector->mailFields();
        for (const AttachmentMarker &m : collector->markers())
            found.push_back({Facts(m.index, m.name, vs_text::hostkit::EncodingName(m.flags), m.position, m.flags)});
        handler = std::move(collector);
        return written;
    }

    // A file over 4 GiB through consecutive windows, in pieces with
    // --jobs threads; false when the sink failed.
    bool readInPieces(Stream &stream, DocumentRecord &record, vs_text::hostkit::TextSink *target,
                      std::optional<Clock::time_point> deadline, std::vector<FoundAttachment> &found) {
        vs_text::hostkit::PieceOptions options;
        options.jobs = settings.pieceJobs;
        DeadlineSink limited(*target, deadline);
        vs_text::hostkit::PieceResult result =
            ReadInPieces(library, stream.windows, record.type.fileId, stream.filterName, stream.input->displayName,
                         &limited, options);
        record.charSet = result.charSet;
        record.mail = result.mail;
        if (limited.timedOut()) record.limit = "timeout";
        for (const vs_text::hostkit::WindowMarker &w : result.markers) {
            const AttachmentMarker &m = w.marker;
            found.push_back({Facts(m.index, m.name, vs_text::hostkit::EncodingName(m.flags), m.position, m.flags),
                             true, nullptr, w.windowStart});
        }
        return result.complete || limited.timedOut();
    }

    // A mail through the mail view: parts in their charsets, decoded header
    // words, the parts' own attachment names.
    bool readMail(Stream &stream, DocumentRecord &record, vs_text::hostkit::TextSink *target,
                  std::optional<Clock::time_point> deadline,
                   std::unique_ptr<vs_text::hostkit::OutputHandler> &handler, std::unique_ptr<Document> &document,
                  std::vector<FoundAttachment> &found) {
        vs_text::hostkit::MailViewOptions options;
        options.lineEnd = stream.lineEnd;
        auto view = std::make_unique<Limited<vs_text::hostkit::MailView>>(deadline, target, options);
        document = std::make_unique<Document>(library, stream.io, record.type.fileId, stream.filterName, *view);
        record.charSet = document->charSet();
        view->start(document->charSet());
        view->readToEnd(*document, settings.policy);
        bool written = view->finish();
        if (view->timedOut()) record.limit = "timeout";
        record.mail = view->mailFields();
        for (const vs_text::hostkit::MailAttachment &a : view->attachments())
            found.push_back({Facts(a.index, a.name, a.encoding, a.position, a.flags), a.embedded, &a.bytes});
        handler = std::move(view);
        return written;
    }

    static AttachmentFacts Facts(unsigned index, const std::string &name, const std::string &encoding,
                                 uint32_t position, uint32_t flags) {
        AttachmentFacts facts;
        facts.index = index;
        facts.name = name;
        facts.encoding = encoding;
        facts.position = position;
        facts.flags = flags;
        return facts;
    }

    // Decodes one attachment: digest and size always, the file in the
    // attachment folder when there is one, a child document when it is text.
    void decodeAttachment(Stream &stream, Document *document, const FoundAttachment &found, DocumentRecord &record,
                          std::vector<DocumentRecord> &out) {
        AttachmentFacts facts = found.facts;
        const unsigned index = facts.index;
        const std::string &markerName = facts.name;
        bool maybeText = record.depth < settings.depth && HasTextExtension(markerName);
        std::string *capture = capture_ && capture_->index == index && record.depth == 0 ? &capture_->bytes : nullptr;
        Descriptor scratch, saved;
        PendingEntry entry;
        try {
            if (maybeText && (scratch.fd = vs_text::hostkit::OpenUnnamedFile()) < 0)
                throw CommandError("cannot make a temporary file: " + ErrnoText());
            if (settings.attachmentFolder) {
                std::string name = IdTag(record.id + "!" + std::to_string(index)) + "-" +
                                   SafeAttachmentName(markerName, index);
                saved.fd = settings.attachmentFolder->create(name).fd;
                entry.hold(settings.attachmentFolder, name);
                facts.written = settings.attachmentFolder->pathOf(name);
            }
            Sha256 digest;
            bool sawNul = false;
            auto take = [&](const char *data, size_t n) {
                digest.update(data, n);
                if (facts.size < kTextSniffSize)
                    sawNul = sawNul || std::memchr(data, 0, std::min<uint64_t>(n, kTextSniffSize - facts.size));
                facts.size += n;
                if (saved.fd >= 0 && !vs_text::hostkit::WriteFully(saved.fd, data, n))
                    throw CommandError("cannot write " + Quote(facts.written) + ": " + ErrnoText());
                if (scratch.fd >= 0 && !vs_text::hostkit::WriteFully(scratch.fd, data, n))
                    throw CommandError("cannot write a temporary file: " + ErrnoText());
                if (capture) capture->append(data, n);
            };
            auto drain = [&](Document &from) {
                std::unique_ptr<EmbeddedFile> embedded = from.openEmbedded(facts.position, facts.flags);
                std::vector<char> piece(kPieceSize);
                for (size_t n; (n = embedded->read(piece.data(), piece.size())) != 0;) take(piece.data(), n);
            };
            if (found.embedded && stream.windows) {
                // Opened through the window its marker came from.
                vs_text::hostkit::FileWindow window = WindowAt(stream.windows, found.windowStart);
                TextCollector none(nullptr);
                Document from(library, window.io(), record.type.fileId, stream.filterName, none);
                drain(from);
            } else if (found.embedded) {
                drain(*document);
            } else if (found.bytes) {
                take(found.bytes->data(), found.bytes->size());
            }
            if (saved.fd >= 0 && ::close(std::exchange(saved.fd, -1)) != 0)
                throw CommandError("cannot write " + Quote(facts.written) + ": " + ErrnoText());
            facts.sha256 = digest.hexDigest();
            entry.keep();
            maybeText = maybeText && !sawNul;
        } catch (const std::exception &e) {
            facts.written.clear();
            facts.sha256.clear();
            facts.error = e.what();
            maybeText = false;
        }
        if (capture && !facts.error.empty()) throw CommandError(facts.error);
        record.attachments.push_back(facts);
        if (maybeText) readChild(scratch.fd, facts, record, out);
    }

    void readChild(int fd, const AttachmentFacts &facts, const DocumentRecord &parent,
                   std::vector<DocumentRecord> &out) {
        DocumentRecord child;
        child.id = parent.id + "!" + std::to_string(facts.index);
        child.path = parent.path;
        child.parent = parent.id;
        child.name = facts.name;
        child.depth = parent.depth + 1;
        std::vector<DocumentRecord> grandchildren;
        try {
            if (::lseek(fd, 0, SEEK_SET) != 0) throw CommandError("cannot read a temporary file: " + ErrnoText());
            Stream stream = OpenInputStream(InputFile{FileIo::FromDescriptor(fd, facts.name), facts.name, "", nullptr}, child);
            read(stream, child, grandchildren);
        } catch (const std::exception &e) {
            Fail(child, "read", "attachment " + std::to_string(facts.index) + " of " + Quote(parent.path) + ": " +
                                    e.what());
        }
        out.push_back(std::move(child));
        for (DocumentRecord &g : grandchildren) out.push_back(std::move(g));
    }

    static void Fail(DocumentRecord &record, const std::string &stage, const std::string &message) {
        record.text.reset();
        record.textFile.clear();
        record.attachments.clear();
        record.error = RecordError{stage, message};
    }
};

}  // namespace

std::string SourceId(const DocumentSource &source) {
    return source.message ? source.path + "#" + std::to_string(source.offset) : source.path;
}

std::vector<DocumentRecord> ExtractDocument(const FilterLibrary &library, const DocumentSource &source,
                                            const ExtractSettings &settings) {
    std::vector<DocumentRecord> records(1);
    DocumentRecord &record = records[0];
    record.id = SourceId(source);
    record.path = source.path;
    std::vector<DocumentRecord> children;
    std::string stage = "open";
    try {
        if (!source.listingError.empty()) throw CommandError(source.listingError);
        Reader reader{library, settings};
        Stream stream = reader.Open(source, record);
        stage = "read";
        reader.read(stream, record, children);
    } catch (const std::exception &e) {
        std::string message = e.what();
        if (stage == "read" && message.find(source.path) == std::string::npos)
            message = "cannot read " + Quote(source.path) + ": " + message;
        Reader::Fail(record, stage, message);
        children.clear();
    }
    for (DocumentRecord &child : children) records.push_back(std::move(child));
    return records;
}

std::string ReadAttachment(const FilterLibrary &library, const DocumentSource &source, const ExtractSettings &settings,
                           unsigned index) {
    try {
        // Read as extract reads it, writing nothing and reading no attachment
        // as a document, keeping the bytes of this one.
        ExtractSettings quiet = settings;
        quiet.textFolder = quiet.attachmentFolder = nullptr;
        quiet.depth = 0;
        Capture capture{index, {}};
        Reader reader{library, quiet, &capture};
        DocumentRecord record;
        std::vector<DocumentRecord> none;
        Stream stream = reader.Open(source, record);
        reader.read(stream, record, none);
        for (const AttachmentFacts &a : record.attachments)
            if (a.index == index) return std::move(capture.bytes);
        throw CommandError("it has no attachment " + std::to_string(index));
    } catch (const std::exception &e) {
        throw CommandError("cannot read attachment " + std::to_string(index) + " of " + Quote(SourceId(source)) + ": " +
                           e.what());
    }
}

}  // namespace vs_text::cli
