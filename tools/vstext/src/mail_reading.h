/*
 * mail_reading.h - how text, info and attachments read a mail file: through
 * the host kit's mail view, each message of a mailbox as a stream of its own.
 */
#ifndef VSTEXT_MAIL_READING_H
#define VSTEXT_MAIL_READING_H

#include <cstdint>
#include <functional>
#include <vector>

#include "session.h"
#include "vs_text/hostkit/file_window.h"
#include "vs_text/hostkit/mail_view.h"

namespace vs_text::cli {

// An open input file as a ByteSource, for windows over part of it; read on
// the thread that reads the file's stream (a FileIo belongs to one).
class InputByteSource final : public vs_text::hostkit::ByteSource {
public:
    InputByteSource(const vs_text::hostkit::FileIo &file, std::string name) : file_(file), name_(std::move(name)) {}
    ssize_t readAt(uint64_t offset, void *buffer, size_t count) const override;
    uint64_t size() const override;
    const std::string &name() const override { return name_; }

private:
    const vs_text::hostkit::FileIo &file_;
    std::string name_;
};

// The whole file as a source for windows: the ordinary file itself (of any
// size), else the copy the filter reads.
std::shared_ptr<const vs_text::hostkit::ByteSource> WindowSource(const Session &session);

// The line end of the text at offset: the one its first line ends with
// ("\n" when none ends within 4 KiB).  Throws FileError.
std::string LineEndAt(const vs_text::hostkit::ByteSource &source, uint64_t offset);

// True when files of this type are read through the mail view.
bool ReadsAsMail(const TypeChoice &type);

// What one message gave.
struct MessageFacts {
    unsigned number = 0;  // 1, 2, ... in a mailbox; 0 when the file is one message
    uint64_t offset = 0;  // where the message (in a mailbox, its "From " line) starts
    uint64_t streamStart = 0, streamEnd = 0;  // the bytes its stream reads: positions count from streamStart
    vs_text::hostkit::MailFields mail;
    std::vector<vs_text::hostkit::MailTextPart> textParts;
    std::vector<vs_text::hostkit::MailAttachment> attachments;
};

// Called once a message has been read, while its stream is still open (its
// embedded files can be opened through document).
using MessageDone = std::function<void(const MessageFacts &facts, vs_text::hostkit::Document &document)>;

// Reads the session's file as mail, message by message, the text going to
// sink (null: none).  Returns false when the sink failed.  Throws
// CommandError naming the file.
bool ReadMail(Session &session, const vs_text::hostkit::FilterLibrary &library,
              const vs_text::hostkit::MailViewOptions &options, vs_text::hostkit::TextSink *sink,
              const vs_text::hostkit::ReadPolicy &policy, const MessageDone &done);

}  // namespace vs_text::cli

#endif
