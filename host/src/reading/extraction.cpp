/*
 * extraction.cpp - reading one document into its records: the reading
 * route for the text (into the text spool or a text file) under the
 * limits, each attachment's bytes read once through its source, and text
 * attachments read as documents of their own.
 */
#include "vs_text/reading/extraction.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "vs_text/hostkit/descriptors.h"
#include "vs_text/reading/error.h"
#include "vs_text/reading/sha256.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::reading {

namespace {

using Clock = std::chrono::steady_clock;
using vs_text::hostkit::FilterLibrary;

constexpr size_t kPieceSize = 64 * 1024;
// How far into an attachment we look before taking it as text (TextSniff).
constexpr size_t kTextSniffSize = 8 * 1024;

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

// The extension of an attachment's stored file, in lower case: that of its
// safe name (for an unnamed part, that of its content type).
std::string StoreExtension(const AttachmentEntry &facts) {
    std::string extension = ExtensionOf(SafeAttachmentName(facts.name, facts.index, facts.contentType));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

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

// What an attachment is worth, as a document of its own.
enum class ChildKind {
    None,     // not read: a part of a forwarded message (that message's own), or media
    Text,     // one named as text, any text/* part whatever its name (a patch,
              // a calendar, HTML read as text), and a message: read unless
              // its first bytes hold a NUL, and kept even when found binary
    Detected, // any other: read when its first bytes hold no NUL and few control
              // bytes, kept when detection reads it as text
};

ChildKind ChildKindOf(const AttachmentEntry &a) {
    if (a.message != 0) return ChildKind::None;
    if (HasTextExtension(a.name) || a.contentType.starts_with("text/") || a.contentType == "message/rfc822")
        return ChildKind::Text;
    for (const char *media : {"image/", "audio/", "video/", "font/"})
        if (a.contentType.starts_with(media)) return ChildKind::None;
    return ChildKind::Detected;
}

// What the first bytes of an attachment say of it as text: a NUL rules
// text out; so, for an attachment whose type does not say text, does a
// share of control bytes over one in 32, which text does not have (random
// or compressed bytes hold one in ten; a log's bell or escapes stay
// below), sparing detection the reading of them.
class TextSniff {
public:
    void update(const char *data, size_t n) {
        n = std::min(n, kTextSniffSize - seen_);
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            nul_ = nul_ || c == 0;
            controls_ += c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B;
        }
        seen_ += n;
    }
    // typed: the attachment's name or type says text.
    bool mayBeText(bool typed) const { return !nul_ && (typed || controls_ * 32 <= seen_); }

private:
    size_t seen_ = 0;      // bytes looked at, up to kTextSniffSize
    bool nul_ = false;     // a NUL among them
    size_t controls_ = 0;  // control bytes among them, but tab, line ends, form feed and escape
};

// A TextSink writing the UTF-8 text as it is into a file of --text-dir.
class TextFileSink final : public vs_text::hostkit::TextSink {
public:
    explicit TextFileSink(int fd) : fd_(fd) {}
    bool write(std::string_view utf8) override { return vs_text::hostkit::WriteFully(fd_, utf8.data(), utf8.size()); }

private:
    int fd_;
};

class Extraction {
public:
    Extraction(const FilterLibrary &library, const ExtractSettings &settings)
        : settings_(settings), messageSettings_(MessageSettings(settings)), reader_(library, settings),
          messageReader_(library, messageSettings_) {}

    // Reads an opened document into record; appends the records of its text
    // attachments to out.  Throws ReadingError and the host kit's errors.
    void read(OpenDocument &document, DocumentRecord &record, std::vector<DocumentRecord> &out) {
        const auto started = Clock::now();
        Descriptor textFile;
        PendingEntry textEntry;
        std::unique_ptr<vs_text::hostkit::TextSink> sink;
        if (settings_.textFolder) {
            std::string name = IdTag(record.id) + ".txt";
            textFile.fd = settings_.textFolder->create(name).fd;
            textEntry.hold(settings_.textFolder, name);
            record.textFile = settings_.textFolder->pathOf(name);
            sink = std::make_unique<TextFileSink>(textFile.fd);
        } else if (settings_.text) {
            record.text = std::make_unique<TextSpool>(record.range ? record.range->second - record.range->first : 0,
                                                      settings_.textForm);
        }
        vs_text::hostkit::TextSink *target = sink ? sink.get() : record.text.get();  // null: text left out
        bool written = reader_.read(document, record, target);
        if (record.text) record.text->finish();
        if (!written || (textFile.fd >= 0 && ::close(std::exchange(textFile.fd, -1)) != 0)) {
            std::string where = settings_.textFolder ? Quote(record.textFile) : std::string("a temporary file");
            throw ReadingError("cannot write the text to " + where + ": " + ErrnoText(), record.textFile, errno);
        }
        textEntry.keep();
        const bool timed = settings_.timeout.count() > 0;
        for (AttachmentEntry &attachment : record.attachments) {
            if (timed && Clock::now() >= started + settings_.timeout) {
                record.limit = "timeout";
                break;
            }
            take(document, attachment, record, out);
        }
    }

    static void Fail(DocumentRecord &record, const std::string &stage, const std::string &message) {
        record.text.reset();
        record.textFile.clear();
        record.attachments.clear();
        record.error = RecordError{stage, message};
    }

private:
    // Reads one attachment's bytes: digest and size always, the file in the
    // attachment folder when there is one, a child document when it is text.
    void take(OpenDocument &document, AttachmentEntry &facts, DocumentRecord &record, std::vector<DocumentRecord> &out) {
        const unsigned index = facts.index;
        const ChildKind kind = record.depth < settings_.depth ? ChildKindOf(facts) : ChildKind::None;
        bool maybeText = kind != ChildKind::None;
        Descriptor scratch, saved;
        PendingEntry entry;
        try {
            // The bytes go to a partial file first: the name of the stored
            // file is known once their digest is.
            std::string partial;
            if (settings_.attachmentFolder) {
                OutputFolder::NewFile file =
                    settings_.attachmentFolder->create(".partial-" + IdTag(record.id + "!" + std::to_string(index)));
                saved.fd = file.fd;
                partial = file.name;
                entry.hold(settings_.attachmentFolder, partial);
                facts.written = settings_.attachmentFolder->pathOf(partial);
            }
            Sha256 digest;
            TextSniff sniff;
            const bool typed = kind == ChildKind::Text;
            // Its first bytes, held until the sniff has seen them: only an
            // attachment that may be text is copied into a temporary file.
            std::string head;
            facts.size = 0;
            std::unique_ptr<AttachmentReader> bytes = document.openAttachment(facts);
            // Not zeroed: the reader fills what it returns (zeroing 64 KiB
            // cost more than a small attachment's decoding and digest).
            const std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(kPieceSize);
            for (size_t n; (n = bytes->read(piece.get(), kPieceSize)) != 0;) {
                const char *data = piece.get();
                digest.update(data, n);
                if (maybeText) {
                    if (facts.size < kTextSniffSize) sniff.update(data, n);
                    if (scratch.fd < 0 && facts.size + n < kTextSniffSize) head.append(data, n);
                    else maybeText = copy(scratch, head, std::string_view(data, n), sniff.mayBeText(typed));
                }
                facts.size += n;
                if (saved.fd >= 0 && !vs_text::hostkit::WriteFully(saved.fd, data, n))
                    throw ReadingError("cannot write " + Quote(facts.written) + ": " + ErrnoText(), facts.written, errno);
            }
            if (maybeText && scratch.fd < 0) maybeText = copy(scratch, head, {}, sniff.mayBeText(typed));
            if (saved.fd >= 0 && ::close(std::exchange(saved.fd, -1)) != 0)
                throw ReadingError("cannot write " + Quote(facts.written) + ": " + ErrnoText(), facts.written, errno);
            facts.sha256 = digest.hexDigest();
            if (settings_.attachmentFolder) facts.written = store(partial, facts);
            entry.keep();
        } catch (const std::exception &e) {
            facts.written.clear();
            facts.sha256.clear();
            facts.error = CauseOf(e);
            maybeText = false;
        }
        if (maybeText) readChild(scratch.fd, facts, kind == ChildKind::Detected, record, out);
    }

    // Copies bytes of an attachment that may be text into its temporary
    // file, made with the held first bytes the first time.  Returns false,
    // copying nothing, when it is no text after all.
    static bool copy(Descriptor &scratch, std::string &head, std::string_view more, bool mayBeText) {
        if (!mayBeText) return false;
        if (scratch.fd < 0) {
            if ((scratch.fd = vs_text::hostkit::OpenUnnamedFile()) < 0)
                throw ReadingError("cannot make a temporary file: " + ErrnoText(), "", errno);
            Write(scratch.fd, head);
            head.clear();
        }
        Write(scratch.fd, more);
        return true;
    }

    static void Write(int fd, std::string_view bytes) {
        if (!vs_text::hostkit::WriteFully(fd, bytes.data(), bytes.size()))
            throw ReadingError("cannot write a temporary file: " + ErrnoText(), "", errno);
    }

    // Stores the partial file under the name of its content, the digest and
    // the extension of the attachment's name or type, unless a file of that
    // name is there already (the same bytes, stored by another document or
    // an earlier run), which is kept as it is.  Returns the stored file.
    std::string store(const std::string &partial, const AttachmentEntry &facts) {
        SharedFolder &folder = *settings_.attachmentFolder;
        std::string extension = StoreExtension(facts);
        std::string name = facts.sha256 + extension;
        int error = folder.store(partial, name);
        if (error == EEXIST) folder.remove(partial);
        else if (error != 0)
            throw ReadingError("cannot write " + Quote(folder.pathOf(name)) + ": " + std::strerror(error),
                               folder.pathOf(name), error);
        return folder.pathOf(name);
    }

    // Reads an attachment as a document; one whose kind was left to
    // detection (detected) is let go when detection finds it binary.
    void readChild(int fd, const AttachmentEntry &facts, bool detected, const DocumentRecord &parent,
                   std::vector<DocumentRecord> &out) {
        DocumentRecord child;
        child.id = parent.id + "!" + std::to_string(facts.index);
        child.path = parent.path;
        child.parent = parent.id;
        child.name = facts.name;
        child.depth = parent.depth + 1;
        std::vector<DocumentRecord> grandchildren;
        try {
            if (::lseek(fd, 0, SEEK_SET) != 0) throw ReadingError("cannot read a temporary file: " + ErrnoText());
            std::unique_ptr<OpenDocument> document =
                (facts.contentType == "message/rfc822" ? messageReader_ : reader_)
                    .open(OpenedCopy(vs_text::hostkit::LargeFile::FromDescriptor(fd, facts.name), facts.name), child);
            read(*document, child, grandchildren);
        } catch (const std::exception &e) {
            if (!child.skipped.empty()) {
                if (!detected) out.push_back(std::move(child));
                return;
            }
            Fail(child, "read", "attachment " + std::to_string(facts.index) + " of " + Quote(parent.path) + ": " +
                                    CauseOf(e));
        }
        out.push_back(std::move(child));
        for (DocumentRecord &g : grandchildren) out.push_back(std::move(g));
    }

    // A message/rfc822 attachment is a mail whatever its first header
    // lines, unless a type was given for every document.
    static ExtractSettings MessageSettings(const ExtractSettings &settings) {
        ExtractSettings message = settings;
        if (settings.type.automatic) message.type = TypeRequest{false, VW_TYPE_TEXT_MAIL, 0, "a message/rfc822 attachment"};
        return message;
    }

    const ExtractSettings &settings_;
    const ExtractSettings messageSettings_;
    DocumentReader reader_;        // attachments
    DocumentReader messageReader_; // message/rfc822 attachments
};

}  // namespace

std::vector<DocumentRecord> ExtractDocument(const FilterLibrary &library, const DocumentSource &source,
                                            const ExtractSettings &settings) {
    std::vector<DocumentRecord> records(1);
    DocumentRecord &record = records[0];
    StartRecord(record, source);
    std::vector<DocumentRecord> children;
    std::string stage = "open";
    try {
        Extraction extraction(library, settings);
        std::unique_ptr<OpenDocument> document = DocumentReader(library, settings).open(source, record);
        stage = "read";
        extraction.read(*document, record, children);
    } catch (const std::exception &e) {
        Extraction::Fail(record, stage, FailureText(stage, source, e));
        children.clear();
    }
    if (!record.skipped.empty()) record.error.reset();  // not read, which is no failure
    for (DocumentRecord &child : children) records.push_back(std::move(child));
    return records;
}

}  // namespace vs_text::reading
