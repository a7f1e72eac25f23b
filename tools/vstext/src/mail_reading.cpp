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

#include "messages.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/mailbox.h"

namespace vstext_cli {

namespace {

using vs_text::hostkit::Document;
using vs_text::hostkit::FileIo;
using vs_text::hostkit::MailView;
using vs_text::hostkit::MailViewOptions;

// The line end of the text at offset: the one its first line ends with.
std::string LineEndAt(const FileIo &file, uint64_t offset) {
    char head[4096];
    size_t n = file.readAt(offset, head, sizeof head);
    for (size_t i = 0; i < n; ++i)
        if (head[i] == '\n') return i > 0 && head[i - 1] == '\r' ? "\r\n" : "\n";
    return "\n";
}

MessageFacts FactsOf(const MailView &view, unsigned number, uint64_t offset) {
    return {number, offset, view.mailFields(), view.textParts(), view.attachments()};
}

}  // namespace

bool ReadsAsMail(const TypeChoice &type) { return type.fileId == VW_TYPE_TEXT_MAIL; }

bool ReadMail(Session &session, const vs_text::hostkit::FilterLibrary &library, const MailViewOptions &options,
              vs_text::hostkit::TextSink *sink, const vs_text::hostkit::ReadPolicy &policy,
              const MessageDone &done) {
    const FileIo &file = *session.input.file;
    try {
        MailViewOptions settings = options;
        settings.lineEnd = LineEndAt(file, 0);
        MailView view(sink, settings);
        std::unique_ptr<Document> document = OpenDocument(session, session.input.file->io(), library, view);
        view.start(document->charSet());
        view.readToEnd(*document, policy);
        if (done) done(FactsOf(view, 0, 0), *document);
        return view.finish();
    } catch (const vs_text::hostkit::FileError &e) {
        throw CommandError("cannot read " + Quote(session.input.displayName) + ": " + e.what());
    }
}

}  // namespace vstext_cli
