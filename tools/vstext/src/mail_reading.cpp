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

namespace vstext_cli {

namespace {

using vs_text::hostkit::Document;
using vs_text::hostkit::FileIo;
using vs_text::hostkit::MailboxMessage;
using vs_text::hostkit::MailView;
using vs_text::hostkit::MailViewOptions;

MessageFacts FactsOf(const MailView &view, const MailboxMessage &range) {
    return {range.number, range.separator, range.start, range.end, view.mailFields(), view.textParts(),
            view.attachments()};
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
                 const vs_text::hostkit::ReadPolicy &policy, const MessageDone &done,
                 const MailboxMessage &range, const std::string &separator) {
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
    if (done) done(FactsOf(view, range), *document);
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
        vs_text::hostkit::MailboxSplitter splitter(file);
        MailboxMessage message;
        auto source = std::make_shared<InputByteSource>(file, session.input.displayName);
        while (splitter.next(message)) {
            MailViewOptions settings = options;
            settings.lineEnd = LineEndAt(*source, message.start);
            if (!splitter.isMailbox())
                return ReadMessage(session, library, WholeFileInput(session), settings, sink, policy, done,
                                   {0, 0, 0, file.size()}, {});
            vs_text::hostkit::FileWindow window(source, message.start, message.end - message.start);
            if (!ReadMessage(session, library, window.io(), settings, sink, policy, done, message,
                             SeparatorLine(file, message)))
                return false;
        }
        return true;
    } catch (const vs_text::hostkit::FileError &e) {
        throw CommandError("cannot read " + Quote(session.input.displayName) + ": " + e.what());
    }
}

}  // namespace vstext_cli
