/*
 * document_reader.cpp - the reading route: opening a document's stream
 * (a whole input, a window over its first bytes under --max-size, a
 * message of a mailbox), reading it through the mail view, a text
 * collector or the piece reader under the time limit, and the attachments'
 * sources; ReadInput over all documents of one input.
 *
 * State of an open document (OpenDocument::Parts): what its stream reads
 * (the input, a window, or the source of consecutive windows for pieces),
 * where those bytes lie in the input, and after reading the handler and
 * the filter instance, kept so that its blocks can be opened.
 */
#include "vs_text/reading/document_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/file_types.h"
#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/mail_view.h"
#include "vs_text/hostkit/mailbox.h"
#include "vs_text/hostkit/piece_reader.h"
#include "vs_text/hostkit/prefixed_io.h"
#include "vs_text/hostkit/tnef.h"
#include "vs_text/reading/error.h"
#include "vs_text/reading/tnef_files.h"

namespace vs_text::reading {

namespace {

using Clock = std::chrono::steady_clock;
using vs_text::hostkit::ByteSource;
using vs_text::hostkit::Document;
using vs_text::hostkit::FileError;
using vs_text::hostkit::FileIo;
using vs_text::hostkit::FileWindow;
using vs_text::hostkit::FilterLibrary;
using vs_text::hostkit::LargeFile;
using vs_text::hostkit::MailView;
using vs_text::hostkit::SpoolCut;
using vs_text::hostkit::TextCollector;
using vs_text::hostkit::TextSink;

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

// The handler of a read: Handler itself, or with a deadline one that stops
// the read when it has passed (the check costs a call at every break).
template <class Handler, class... Arguments>
std::unique_ptr<Handler> HandlerFor(std::optional<Clock::time_point> deadline, Arguments &&...arguments) {
    if (!deadline) return std::make_unique<Handler>(std::forward<Arguments>(arguments)...);
    return std::make_unique<Limited<Handler>>(deadline, std::forward<Arguments>(arguments)...);
}

// True when the handler's deadline stopped the read.
template <class Handler>
bool TimedOut(const Handler &handler) {
    const auto *limited = dynamic_cast<const Limited<Handler> *>(&handler);
    return limited && limited->timedOut();
}

// A sink that passes the text on until the document's deadline, then fails
// so that the piece reader stops.
class DeadlineSink final : public TextSink {
public:
    DeadlineSink(TextSink *target, std::optional<Clock::time_point> deadline) : target_(target), deadline_(deadline) {}
    bool write(std::string_view utf8) override {
        if (deadline_ && Clock::now() >= *deadline_) {
            timedOut_ = true;
            return false;
        }
        return !target_ || target_->write(utf8);
    }
    bool timedOut() const { return timedOut_; }

private:
    TextSink *target_;
    std::optional<Clock::time_point> deadline_;
    bool timedOut_ = false;
};

// The first bytes of a source: what --max-size lets be read of an input
// that is still over 4 GiB.
class SourceHead final : public ByteSource {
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

// An input the filter reads as one stream, looked at through its FileIo,
// which reads a small file once for all (the type, the line end, the
// stream and the attachments' bodies); read on the document's thread.
class FileIoSource final : public ByteSource {
public:
    FileIoSource(const FileIo &file, std::string name) : file_(file), name_(std::move(name)) {}
    ssize_t readAt(uint64_t offset, void *buffer, size_t count) const override {
        try {
            return static_cast<ssize_t>(file_.readAt(offset, buffer, count));
        } catch (const FileError &e) {
            errno = e.error() ? e.error() : EIO;
            return -1;
        }
    }
    uint64_t size() const override { return file_.size(); }
    const std::string &name() const override { return name_; }

private:
    const FileIo &file_;
    std::string name_;
};

// The limit a record gives for a copy of a stream that stopped early.
const char *CutLimit(SpoolCut cut) { return cut == SpoolCut::Size ? "max-size" : "timeout"; }

// The line end of the text at offset: the one its first line ends with
// ("\n" when none ends within 4 KiB).
std::string LineEndAt(const ByteSource &source, uint64_t offset) {
    char head[4096];
    ssize_t n = source.readAt(offset, head, sizeof head);
    if (n < 0) throw FileError(source.name(), errno, vs_text::hostkit::ErrorText(errno));
    for (ssize_t i = 0; i < n; ++i)
        if (head[i] == '\n') return i > 0 && head[i - 1] == '\r' ? "\r\n" : "\n";
    return "\n";
}

// The window of source that begins at start, as long as a stream can be.
std::unique_ptr<FileWindow> WindowFrom(std::shared_ptr<const ByteSource> source, uint64_t start) {
    uint64_t length = std::min(source->size() - start, FileWindow::kMaxLength);
    return std::make_unique<FileWindow>(std::move(source), start, length);
}

// The text of a FileError or DocumentError about the document.
std::string FailureMessage(const std::string &what, const std::string &name, const std::exception &e) {
    return what + " " + Quote(name) + ": " + e.what();
}

// An encoded block opened through a stream of its own: the window it was
// reported in (or the whole input), a filter instance over it and the
// sub-stream.
class OwnedBlockReader final : public AttachmentReader {
public:
    OwnedBlockReader(const FilterLibrary &library, std::unique_ptr<FileWindow> window, IoObject *io,
                     std::shared_ptr<void> keep, const AttachmentSource &source, const std::string &filterName)
        : keep_(std::move(keep)), window_(std::move(window)), none_(nullptr),
          document_(library, io ? io : window_->io(), source.fileId, filterName, none_),
          reader_(OpenBlockReader(document_, source)) {}
    size_t read(void *buffer, size_t count) override { return reader_->read(buffer, count); }

private:
    std::shared_ptr<void> keep_;  // what io belongs to, when it is not the window
    std::unique_ptr<FileWindow> window_;
    TextCollector none_;
    Document document_;
    std::unique_ptr<AttachmentReader> reader_;
};

}  // namespace

// ---- what an input is ----

bool IsMailbox(const ByteSource &input) {
    char head[1024];
    ssize_t n = input.readAt(0, head, sizeof head);
    if (n < 0) {
        int error = errno;
        throw ReadingError("cannot read " + Quote(input.name()) + ": " + vs_text::hostkit::ErrorText(error),
                           input.name(), error);
    }
    return vs_text::hostkit::IsMailboxStart(std::string_view(head, static_cast<size_t>(n)));
}

InputShape ShapeOf(const OpenedInput &input, const TypeChoice &type, const ReadSettings &settings) {
    if (vs_text::hostkit::ReadsAsMail(type.fileId)) return InputShape::Mail;
    uint64_t size = input.whole->size();
    if (settings.maxSize != 0) size = std::min(size, settings.maxSize);
    if (size > FileWindow::kMaxLength) return InputShape::PlainInPieces;  // one stream reads at most 4 GiB
    // A copy of standard input is read as one stream up to 4 GiB: the piece
    // reader holds the text of the pieces in flight, which one long line
    // makes as large as the input.
    const bool worthPieces = settings.pieceJobs != 1 && settings.policy.breaksPerRead == 0 && !input.copy &&
                             settings.piecesFrom != 0 && size >= settings.piecesFrom;
    return worthPieces ? InputShape::PlainInPieces : InputShape::PlainStream;
}

InputDocuments::InputDocuments(std::string path, std::shared_ptr<OpenedFile> file, const ByteSource *head)
    : path_(std::move(path)), file_(std::move(file)) {
    std::shared_ptr<LargeFile> bytes = file_->file();
    if (!IsMailbox(head ? *head : *bytes)) return;
    splitter_ = std::make_unique<vs_text::hostkit::MailboxSplitter>(
        [bytes](uint64_t offset, void *buffer, size_t count) { return bytes->readOrThrow(offset, buffer, count); },
        bytes->size());
}

InputDocuments::~InputDocuments() = default;

bool InputDocuments::next(DocumentSource &source) {
    if (done_) return false;
    source = DocumentSource{};
    source.path = path_;
    source.opened = file_;
    if (!splitter_) {
        done_ = true;
        source.size = file_->file()->size();
        return true;
    }
    vs_text::hostkit::MailboxMessage message;
    try {
        if (!splitter_->next(message)) {
            done_ = true;
            return false;
        }
    } catch (const FileError &e) {
        done_ = true;
        const std::string &name = file_->file()->name();
        throw ReadingError("cannot read " + Quote(name) + ": the mailbox could not be split: " + e.what(), name,
                           e.error());
    }
    source.message = true;
    source.number = message.number;
    source.offset = message.separator;
    source.start = message.start;
    source.length = message.end - message.start;
    source.size = message.end - message.separator;
    return true;
}

std::string SourceId(const DocumentSource &source) {
    return source.message ? source.path + "#" + std::to_string(source.offset) : source.path;
}

void StartRecord(DocumentRecord &record, const DocumentSource &source) {
    record.id = SourceId(source);
    record.path = source.path;
    record.message = source.number;
    record.messageOffset = source.offset;
}

// ---- an open document ----

struct OpenDocument::Parts {
    const FilterLibrary *library = nullptr;
    InputShape shape = InputShape::PlainStream;
    int fileId = 0;
    std::string displayName;  // the input as errors name it

    // What the stream reads.
    std::optional<OpenedInput> input;              // a whole input
    std::shared_ptr<const ByteSource> bytes;       // the input's bytes, for bodies and line ends
    std::unique_ptr<FileWindow> window;            // a message, or the first bytes under --max-size
    IoObject *io = nullptr;                        // the object the stream reads
    std::string filterName;                        // for the names of part files; "" for a window
    std::unique_ptr<vs_text::hostkit::PrefixedIo> marked;  // UTF-16 found little-endian without a mark
    std::shared_ptr<const ByteSource> windows;     // PlainInPieces: read through consecutive windows of this
    uint64_t start = 0, length = 0;                // the bytes of the input the stream reads
    bool wholeInput = false;                       // io is the input's own FileIo
    std::shared_ptr<const LargeFile> file;         // the input's file, looked at again once read
    std::string lineEnd = "\n";                    // the first line's end
    std::string separator;                         // a message's "From " line, without its line end

    // After reading: the handler (which outlives the document) and the document.
    std::unique_ptr<vs_text::hostkit::OutputHandler> handler;
    std::unique_ptr<Document> document;
};

OpenDocument::OpenDocument(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

OpenDocument::~OpenDocument() {
    if (!parts_) return;
    parts_->document.reset();  // before its handler
    parts_->handler.reset();
}

namespace {

// The entry of the TNEF stream a file of it is carried in.
AttachmentEntry TnefStreamOf(const AttachmentEntry &file) {
    AttachmentEntry stream;
    stream.name = file.name;
    stream.source = file.source;
    stream.source.tnefFile = -1;
    return stream;
}

}  // namespace

std::unique_ptr<AttachmentReader> OpenDocument::openAttachment(const AttachmentEntry &entry) {
    const AttachmentSource &source = entry.source;
    if (source.tnefFile >= 0) return OpenTnefFile(openAttachment(TnefStreamOf(entry)), source.tnefFile, entry.name);
    Parts &p = *parts_;
    if (source.kind != AttachmentSource::Kind::Block) return OpenBodyReader(p.bytes, source);
    if (p.document && source.streamStart == p.start) return OpenBlockReader(*p.document, source);
    // A block of a file read in pieces: through the window it came from.
    return std::make_unique<OwnedBlockReader>(*p.library, WindowFrom(p.windows, source.streamStart), nullptr, nullptr,
                                              source, p.filterName);
}

// ---- opening ----

std::unique_ptr<OpenDocument> DocumentReader::open(const DocumentSource &source, DocumentRecord &record) const {
    if (!source.listingError.empty()) throw ReadingError(source.listingError, source.path);
    if (!source.message) {
        OpenedInput input;
        if (source.opened && source.opened->copy())
            input = OpenedCopy(source.opened->file(), source.path == "-" ? kStandardInputName : source.path);
        else
            input = source.opened ? OpenedInputOf(source.opened->file())
                                  : OpenInput(source.path, CopyLimits(settings_.maxSize, settings_.timeout));
        return open(std::move(input), record);
    }
    // A message of a mailbox: a window over its range, read as mail unless
    // a type was given.
    auto parts = std::make_unique<OpenDocument::Parts>();
    parts->library = &library_;
    record.type = settings_.type.automatic ? GivenType(VW_TYPE_TEXT_MAIL, "auto: a message of a mailbox", library_)
                                           : GivenType(settings_.type.fileId, "given with --type", library_);
    std::shared_ptr<LargeFile> file = source.opened ? source.opened->file() : nullptr;
    try {
        if (!file) file = LargeFile::Open(source.path);
    } catch (const FileError &e) {
        throw FileFailure("cannot open", source.path, e);
    }
    parts->displayName = file->name();
    uint64_t length = source.length;
    if (file->cut() != SpoolCut::None && source.start + source.length == file->size()) record.limit = CutLimit(file->cut());
    if (settings_.maxSize != 0 && length > settings_.maxSize) {
        length = settings_.maxSize;
        record.limit = "max-size";
    }
    record.range = {source.start, source.start + length};  // what is read
    if (length > FileWindow::kMaxLength)
        throw ReadingError("cannot read message " + std::to_string(source.number) + " of " + Quote(file->name()) +
                               " (at byte " + std::to_string(source.offset) + "): too large, " +
                               std::to_string(source.length) +
                               " bytes (a message is read as one stream of at most 4 GiB)",
                           file->name(), EFBIG);
    try {
        parts->window = std::make_unique<FileWindow>(file, source.start, length);
        parts->lineEnd = LineEndAt(*file, source.start);
        std::string line(static_cast<size_t>(std::min<uint64_t>(source.start - source.offset, 64 * 1024)), '\0');
        line.resize(file->readOrThrow(source.offset, line.data(), line.size()));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        parts->separator = std::move(line);
    } catch (const FileError &e) {
        throw FileFailure("cannot read", file->name(), e);
    }
    parts->io = parts->window->io();
    parts->bytes = file;
    parts->file = file;
    parts->start = source.start;
    parts->length = length;
    parts->fileId = record.type.fileId;
    parts->shape = vs_text::hostkit::ReadsAsMail(record.type.fileId) ? InputShape::Mail : InputShape::PlainStream;
    return std::unique_ptr<OpenDocument>(new OpenDocument(std::move(parts)));
}

std::unique_ptr<OpenDocument> DocumentReader::open(OpenedInput input, DocumentRecord &record) const {
    auto parts = std::make_unique<OpenDocument::Parts>();
    parts->library = &library_;
    parts->displayName = input.displayName;
    try {
        record.type = ChooseType(settings_.type, *input.file, library_);
    } catch (const FileError &e) {
        throw FileFailure("cannot read", input.displayName, e);
    }
    std::shared_ptr<LargeFile> whole = input.whole;
    parts->file = whole;
    uint64_t length = whole->size();
    record.range = {0, length};
    if (whole->cut() != SpoolCut::None) record.limit = CutLimit(whole->cut());
    if (!record.type.binary.empty()) {
        // Binary data is not passed off as text; a type given reads it.
        record.skipped = "binary";
        throw ReadingError(Quote(parts->displayName) + ": binary data (" + record.type.binary + "); --type " +
                               Quote(record.type.name) + " reads it anyway",
                           parts->displayName);
    }
    parts->shape = ShapeOf(input, record.type, settings_);
    parts->input.emplace(std::move(input));
    FileIo &file = *parts->input->file;
    // A file the filter reads as one stream is looked at through its FileIo.
    parts->bytes = parts->input->overOneStream() ? std::shared_ptr<const ByteSource>(whole)
                                                 : std::make_shared<FileIoSource>(file, parts->displayName);
    parts->io = file.io();
    parts->wholeInput = true;
    parts->filterName = parts->input->filterName;
    if (settings_.maxSize != 0 && length > settings_.maxSize) {
        record.limit = "max-size";
        length = settings_.maxSize;
        record.range = {0, length};  // what is read
        if (parts->shape != InputShape::PlainInPieces) {
            parts->window = std::make_unique<FileWindow>(whole, 0, length);
            parts->io = parts->window->io();
            parts->filterName.clear();
            parts->wholeInput = false;
        }
    }
    if (parts->shape == InputShape::PlainInPieces) {
        parts->windows = length < whole->size() ? std::make_shared<SourceHead>(whole, length)
                                                : std::shared_ptr<const ByteSource>(whole);
        parts->wholeInput = false;
    }
    if (parts->shape == InputShape::Mail && length > FileWindow::kMaxLength)
        throw ReadingError("cannot read " + Quote(parts->displayName) +
                               ": too large for one stream (at most 4 GiB) as a single mail",
                           parts->displayName, EFBIG);
    parts->io = StreamInput(record.type, parts->io, parts->marked);
    try {
        parts->lineEnd = LineEndAt(*parts->bytes, 0);
    } catch (const FileError &e) {
        throw FileFailure("cannot read", parts->displayName, e);
    }
    parts->length = length;
    parts->fileId = record.type.fileId;
    return std::unique_ptr<OpenDocument>(new OpenDocument(std::move(parts)));
}

// ---- reading ----

namespace {

// Where every attachment the stream reported came from.
AttachmentSource BlockSource(const OpenDocument::Parts &p, uint32_t position, uint32_t flags) {
    AttachmentSource source;
    source.kind = AttachmentSource::Kind::Block;
    source.streamStart = p.start;
    source.streamLength = p.length;
    source.fileId = p.fileId;
    source.wholeInput = p.wholeInput;
    source.position = position;
    source.flags = flags;
    return source;
}

AttachmentEntry EntryOf(const OpenDocument::Parts &p, const vs_text::hostkit::MailAttachment &a) {
    AttachmentEntry entry;
    entry.index = a.index;
    entry.name = a.name;
    entry.encoding = a.encoding;
    entry.contentType = a.contentType;
    entry.contentId = a.contentId;
    entry.disposition = a.disposition;
    entry.message = a.message;
    entry.source = BlockSource(p, a.position, a.flags);
    if (a.embedded) return entry;
    if (a.bodyStart >= 0) {
        entry.source.kind = AttachmentSource::Kind::Body;
        entry.source.bodyStart = p.start + static_cast<uint64_t>(a.bodyStart);
        entry.source.boundaries = a.boundaries;
        entry.source.quotedPrintable = a.encoding == "quoted-printable";
    } else {
        entry.source.kind = AttachmentSource::Kind::Lines;
        entry.source.lines = std::make_shared<const std::string>(a.lines);
    }
    return entry;
}

AttachmentEntry EntryOf(const AttachmentSource &source, const vs_text::hostkit::AttachmentMarker &m) {
    AttachmentEntry entry;
    entry.index = m.index;
    entry.name = m.name;
    entry.encoding = vs_text::hostkit::EncodingName(m.flags);
    entry.source = source;
    return entry;
}

// A file cut shorter while it was read ends the stream early, which the
// filter cannot tell from its end: the text would look whole.  A small
// file the stream read through its FileIo in one full read needs no look
// (a system call per file, a few per cent of reading small mails).
void CheckWhole(const OpenDocument::Parts &p) {
    if (p.wholeInput && p.input && p.input->file->holdsWholeFile()) return;
    struct stat st {};
    if (!p.file || ::fstat(p.file->descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const uint64_t now = static_cast<uint64_t>(st.st_size);
    if (now >= p.start + p.length) return;
    throw ReadingError("cannot read " + Quote(p.displayName) + ": the file shrank from " +
                           std::to_string(p.file->size()) + " to " + std::to_string(now) +
                           " bytes while it was read (the text is incomplete)",
                       p.displayName, EIO);
}

// Each TNEF attachment of the record replaced by the files it carries, and
// its body written after the document's text; the attachments numbered
// anew.  One that cannot be read as TNEF stays as it is.  False when the
// sink failed.
bool ExpandTnefAttachments(OpenDocument &open, DocumentRecord &record, TextSink *sink) {
    std::vector<AttachmentEntry> attachments;
    bool written = true;
    for (AttachmentEntry &entry : record.attachments) {
        std::optional<TnefExpansion> tnef;
        if (vs_text::hostkit::IsTnefPart(entry.contentType, entry.name)) {
            try {
                std::unique_ptr<AttachmentReader> bytes = open.openAttachment(entry);
                tnef = ExpandTnef(entry, *bytes);
            } catch (const vs_text::hostkit::DocumentError &) {  // its own read will say why
            } catch (const ReadingError &) {
            }
        }
        if (!tnef) {
            attachments.push_back(std::move(entry));
            continue;
        }
        if (sink && !tnef->body.empty()) written = sink->write(tnef->body) && written;
        for (AttachmentEntry &file : tnef->files) attachments.push_back(std::move(file));
    }
    unsigned index = 0;
    for (AttachmentEntry &entry : attachments) entry.index = ++index;
    record.attachments = std::move(attachments);
    return written;
}

std::optional<Clock::time_point> DeadlineOf(const ReadSettings &settings) {
    if (settings.timeout.count() <= 0) return std::nullopt;
    return Clock::now() + settings.timeout;
}

}  // namespace

bool DocumentReader::read(OpenDocument &open, DocumentRecord &record, TextSink *sink) const {
    OpenDocument::Parts &p = *open.parts_;
    const auto deadline = DeadlineOf(settings_);
    if (p.shape == InputShape::PlainInPieces) {
        vs_text::hostkit::PieceOptions options;
        options.jobs = settings_.pieceJobs;
        options.charSet = record.type.charSetId;
        if (settings_.pieceSize != 0) options.pieceSize = settings_.pieceSize;
        DeadlineSink limited(sink, deadline);
        vs_text::hostkit::PieceResult result;
        try {
            result = vs_text::hostkit::WriteTextInPieces(library_, p.windows, record.type.fileId, p.filterName,
                                                         sink || deadline ? &limited : nullptr, options);
        } catch (const FileError &e) {
            throw ReadingError(FailureMessage("cannot read", p.displayName, e), p.displayName, e.error());
        } catch (const vs_text::hostkit::DocumentError &e) {
            throw ReadingError(FailureMessage("cannot read", p.displayName, e), p.displayName);
        }
        record.charSet = result.charSet;
        record.fields = DocumentFields::Of(result.mail);
        if (limited.timedOut()) record.limit = "timeout";
        for (const vs_text::hostkit::WindowMarker &w : result.markers) {
            AttachmentSource source = BlockSource(p, w.marker.position, w.marker.flags);
            source.streamStart = w.windowStart;
            source.streamLength = std::min(p.windows->size() - w.windowStart, FileWindow::kMaxLength);
            record.attachments.push_back(EntryOf(source, w.marker));
        }
        CheckWhole(p);
        return result.complete || limited.timedOut();
    }
    if (p.shape == InputShape::Mail) {
        vs_text::hostkit::MailViewOptions options;
        options.rawHeaders = settings_.rawHeaders;
        options.lineEnd = p.lineEnd;
        options.headerFields = settings_.headerFields;
        options.body = settings_.body || settings_.bodyAsText;
        options.preferHtml = settings_.preferHtml;
        std::unique_ptr<MailView> view = HandlerFor<MailView>(deadline, settings_.bodyAsText ? nullptr : sink, options);
        p.document = std::make_unique<Document>(library_, p.io, record.type.fileId, p.filterName, *view);
        p.document->convertIn(record.type.charSetId);
        record.charSet = p.document->charSet();
        if (!writeSeparator(p, sink)) return false;
        view->start(p.document->charSet());
        view->readToEnd(*p.document, settings_.policy);
        bool written = view->finish();
        if (settings_.bodyAsText && sink) written = sink->write(view->body());
        if (settings_.body) record.body = view->takeBody();
        if (TimedOut(*view)) record.limit = "timeout";
        record.fields = DocumentFields::Of(view->takeMailFields());
        record.textParts = view->textParts();
        for (const vs_text::hostkit::MailAttachment &a : view->attachments()) record.attachments.push_back(EntryOf(p, a));
        p.handler = std::move(view);
        CheckWhole(p);
        return ExpandTnefAttachments(open, record, sink) && written;
    }
    std::unique_ptr<TextCollector> collector = HandlerFor<TextCollector>(deadline, sink);
    p.document = std::make_unique<Document>(library_, p.io, record.type.fileId, p.filterName, *collector);
    p.document->convertIn(record.type.charSetId);
    record.charSet = p.document->charSet();
    if (!writeSeparator(p, sink)) return false;
    collector->start(p.document->charSet());
    p.document->readToEnd(settings_.policy);
    bool written = collector->finish();
    if (TimedOut(*collector)) record.limit = "timeout";  // it cut the text shorter than max-size
    record.fields = DocumentFields::Of(collector->mailFields());
    for (const vs_text::hostkit::AttachmentMarker &m : collector->markers())
        record.attachments.push_back(EntryOf(BlockSource(p, m.position, m.flags), m));
    p.handler = std::move(collector);
    CheckWhole(p);
    return ExpandTnefAttachments(open, record, sink) && written;
}

// A message's "From " line, which is not the message's, shown before it,
// in the stream's character set.
bool DocumentReader::writeSeparator(const OpenDocument::Parts &p, TextSink *sink) const {
    const bool mailWords = settings_.bodyAsText && p.shape == InputShape::Mail;
    if (!settings_.separatorLines || mailWords || !sink || p.separator.empty()) return true;
    vs_text::hostkit::CharSetDecoder decoder(p.document->charSet());
    std::string line;
    for (char c : p.separator) decoder.put(static_cast<unsigned char>(c), line);
    decoder.finish(line);
    return sink->write(line + "\n");
}

// ---- reading again ----

std::unique_ptr<AttachmentReader> ReopenAttachment(const FilterLibrary &library, const DocumentSource &source,
                                                   const AttachmentEntry &entry) {
    const AttachmentSource &where = entry.source;
    if (where.tnefFile >= 0)
        return OpenTnefFile(ReopenAttachment(library, source, TnefStreamOf(entry)), where.tnefFile, entry.name);
    try {
        std::shared_ptr<LargeFile> file = source.opened ? source.opened->file() : LargeFile::Open(source.path);
        if (where.kind != AttachmentSource::Kind::Block) return OpenBodyReader(file, where);
        if (where.wholeInput) {
            // Through the input's own FileIo, which finds its part files.
            auto input = std::make_shared<OpenedInput>(source.opened && source.opened->copy()
                                                           ? OpenedCopy(file, source.path)
                                                           : OpenedInputOf(file));
            IoObject *io = input->file->io();
            std::string name = input->filterName;
            return std::make_unique<OwnedBlockReader>(library, nullptr, io, input, where, name);
        }
        return std::make_unique<OwnedBlockReader>(
            library, std::make_unique<FileWindow>(file, where.streamStart, where.streamLength), nullptr, nullptr, where,
            "");
    } catch (const FileError &e) {
        throw FileFailure("cannot read", SourceId(source), e);
    }
}

// ---- every document of one input ----

std::string FailureText(const std::string &stage, const DocumentSource &source, const std::exception &e) {
    std::string message = CauseOf(e);
    if (stage == "read" && message.find(source.path) == std::string::npos)
        message = "cannot read " + Quote(source.path) + ": " + message;
    return message;
}

namespace {

// Reads one document into record; false when its text could not be written
// or the visitor ends the input.
bool ReadOne(const DocumentReader &reader, const DocumentSource &source, std::optional<OpenedInput> input,
             DocumentVisitor &visitor, bool &begun, const std::string &displayName) {
    DocumentRecord record;
    StartRecord(record, source);
    std::unique_ptr<OpenDocument> open;
    std::string stage = "open";
    try {
        open = input ? reader.open(std::move(*input), record) : reader.open(source, record);
        if (!begun) {
            visitor.begin(displayName, record.type, false);
            begun = true;
        }
        stage = "read";
        if (!reader.read(*open, record, visitor.textSink())) return false;
    } catch (const std::exception &e) {
        record.error = RecordError{stage, FailureText(stage, source, e)};
        visitor.failed(record);
        return true;
    }
    return visitor.read(record, *open);
}

}  // namespace

bool ReadInput(const FilterLibrary &library, const std::string &argument, const ReadSettings &settings,
               DocumentVisitor &visitor) {
    OpenedInput input = OpenInput(argument, CopyLimits(settings.maxSize, settings.timeout));
    DocumentReader reader(library, settings);
    const std::string shown = input.displayName;
    bool begun = false;
    auto opened = std::make_shared<OpenedFile>(input.whole, nullptr, input.copy);
    // Looked at through its FileIo, which reads a small file once for all.
    const FileIoSource head(*input.file, shown);
    InputDocuments documents(argument, opened, &head);
    DocumentSource source;
    if (!documents.mailbox()) {
        documents.next(source);
        return ReadOne(reader, source, std::move(input), visitor, begun, shown);
    }
    // The type of the mailbox as a whole, for those who show it.
    TypeChoice type;
    try {
        type = ChooseType(settings.type, *input.file, library);
    } catch (const FileError &e) {
        throw FileFailure("cannot read", shown, e);
    }
    if (settings.type.automatic && !vs_text::hostkit::ReadsAsMail(type.fileId))
        type = GivenType(VW_TYPE_TEXT_MAIL, "auto: a mailbox (its first line is a \"From \" separator line)", library);
    visitor.begin(shown, type, true);
    begun = true;
    while (documents.next(source))
        if (!ReadOne(reader, source, std::nullopt, visitor, begun, shown)) return false;
    return true;
}

}  // namespace vs_text::reading
