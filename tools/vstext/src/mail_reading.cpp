/*
 * mail_reading.cpp - reading a file as mail, one message at a time.
 *
 * A file that begins with a "From " line is a mailbox: the host kit's
 * MailboxSplitter finds its messages and each is read as a stream of its own
 * over a window of the file, so each has its own header fields, MIME state
 * and attachments, and memory stays flat however many there are.  Any
 * other file is one message, read over the whole file.
 */
#include "mail_reading.h"

#include <cerrno>
#include <cstring>

#include "messages.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/mailbox.h"

namespace vs_text::cli {

namespace {

using vs_text::hostkit::Document;
using vs_text::hostkit::FileIo;
using vs_text::hostkit::MailboxMessage;
using vs_text::hostkit::MailView;
using vs_text::hostkit::MailViewOptions;

// [windowStart, windowEnd): the bytes of the file the message's stream reads.
MessageFacts FactsOf(const MailView &view, unsigned number, uint64_t offset, uint64_t windowStart,
                     uint64_t windowEnd) {
    MessageFacts facts{number,           offset, windowStart, windowEnd, view.mailFields(), view.textParts(),
                       view.attachments()};
    for (vs_text::hostkit::MailAttachment &a : facts.attachments) a.windowStart = windowStart;
    return facts;
}

}  // namespace

ssize_t InputByteSource::readAt(uint64_t offset, void *buffer, size_t count) const {
    try {
        return static_cast<ssize_t>(file_.readAt(offset, buffer, count));
    } catch (const vs_text::hostkit::FileError &e) {
        errno = e.error() ? e.error() : EIO;
        return -1;
    }
}

uint64_t InputByteSource::size() const { return file_.size(); }

std::shared_ptr<const vs_text::hostkit::ByteSource> WindowSource(const Session &session) {
    if (session.input.whole) return session.input.whole;
    return std::make_shared<InputByteSource>(*session.input.file, session.input.displayName);
}

std::string LineEndAt(const vs_text::hostkit::ByteSource &source, uint64_t offset) {
    char head[4096];
    ssize_t n = source.readAt(offset, head, sizeof head);
    if (n < 0) throw vs_text::hostkit::FileError(source.name(), errno, std::strerror(errno));
    for (ssize_t i = 0; i < n; ++i)
        if (head[i] == '\n') return i > 0 && head[i - 1] == '\r' ? "\r\n" : "\n";
    return "\n";
}

bool ReadsAsMail(const TypeChoice &type) { return type.fileId == VW_TYPE_TEXT_MAIL; }

namespace {

// Reads one message over io; false when the sink failed.
bool ReadMessage(Session &session, const vs_text::hostkit::FilterLibrary &library, IoObject *io,
                 const MailViewOptions &options, vs_text::hostkit::TextSink *sink,
                 const vs_text::hostkit::ReadPolicy &policy, const MessageDone &done, unsigned number,
                 uint64_t offset, const std::string &separator) {
    MailView view(sink, options);
    std::unique_ptr<Document> document = OpenDocument(session, io, library, view);
    if (sink && !separator.empty()) {
        // The mailbox's "From " line, which is not the message's, shown before it.
        vs_text::hostkit::CharSetDecoder decoder(document->charSet());
        std::string line;
        for (char c : separator) decoder.put(static_cast<unsigned char>(c), line);
        if (!sink->write(line + "\n")) return false;
    }
    view.start(document->charSet());
    view.readToEnd(*document, policy);
    const vs_text::hostkit::FileWindow *window = vs_text::hostkit::FileWindow::From(io);
    if (done)
        done(FactsOf(view, number, offset, window ? window->start() : 0,
                     window ? window->start() + window->length() : session.input.file->size()),
             *document);
    return view.finish();
}

std::string SeparatorLine(const FileIo &file, const MailboxMessage &message) {
    std::string line(static_cast<size_t>(message.start - message.separator), '\0');
    line.resize(file.readAt(message.separator, line.data(), line.size()));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace

bool ReadMail(Session &session, const vs_text::hostkit::FilterLibrary &library, const MailViewOptions &options,
              vs_text::hostkit::TextSink *sink, const vs_text::hostkit::ReadPolicy &policy,
              const MessageDone &done) {
    const FileIo &file = *session.input.file;
    try {
        // A file the filter reads as one stream is looked at through its
        // FileIo, which reads a small file once for all.
        std::shared_ptr<const vs_text::hostkit::ByteSource> source =
            OverOneStream(session.input)
                ? WindowSource(session)
                : std::make_shared<InputByteSource>(*session.input.file, session.input.displayName);
        vs_text::hostkit::MailboxSplitter splitter(
            [&source](uint64_t offset, void *buffer, size_t count) {
                ssize_t n = source->readAt(offset, buffer, count);
                if (n < 0) throw vs_text::hostkit::FileError(source->name(), errno, std::strerror(errno));
                return static_cast<size_t>(n);
            },
            source->size());
        MailboxMessage message;
        unsigned tooLarge = 0;
        while (splitter.next(message)) {
            MailViewOptions settings = options;
            settings.lineEnd = LineEndAt(*source, message.start);
            if (!splitter.isMailbox())
                return ReadMessage(session, library, WholeFileInput(session), settings, sink, policy, done, 0, 0, {});
            if (message.end - message.start > vs_text::hostkit::FileWindow::kMaxLength) {
                // One stream reads at most 4 GiB: this message is left out, the others are read.
                ReportError("cannot read message " + std::to_string(message.number) + " of " +
                            Quote(session.input.displayName) + " (at byte " + std::to_string(message.separator) +
                            "): too large, " + std::to_string(message.end - message.start) +
                            " bytes (a message is read as one stream of at most 4 GiB)");
                ++tooLarge;
                continue;
            }
            vs_text::hostkit::FileWindow window(source, message.start, message.end - message.start);
            if (!ReadMessage(session, library, window.io(), settings, sink, policy, done, message.number,
                             message.separator, SeparatorLine(file, message)))
                return false;
        }
        if (tooLarge > 0)
            throw CommandError(Quote(session.input.displayName) + ": " + std::to_string(tooLarge) +
                               " message(s) over 4 GiB left out");
        return true;
    } catch (const vs_text::hostkit::FileError &e) {
        throw CommandError("cannot read " + Quote(session.input.displayName) + ": " + e.what());
    }
}

}  // namespace vs_text::cli
