/*
 * mailbox.h - a mailbox file split into its messages, as byte ranges.
 *
 * A mailbox (the "mbox" layout) is a file that begins with a line starting
 * "From " (the separator line: "From sender date"); each further message
 * begins with such a line standing right after an empty line.  A "From "
 * line anywhere else (not after an empty line) is part of the message, and
 * so is a ">From " line, which is kept as it stands.
 *
 * A MailboxSplitter walks the file once, front to back, in pieces of
 * kPieceSize bytes, and yields one MailboxMessage at a time: memory does not
 * grow with the file or with the number of messages.  Lines end at LF; a CR
 * before the LF belongs to the line end, so a line holding only CR is empty.
 *
 * A message's range runs from the byte after its separator line to the
 * start of the next separator line, less the line end of the empty line
 * before it (that empty line separates; it is not the message's): the
 * message "a\n\nFrom x\n" ends after "a\n".  A message is then read as a
 * stream of its own through a window IoObject over [start, end).
 */
#ifndef VS_TEXT_HOSTKIT_MAILBOX_H
#define VS_TEXT_HOSTKIT_MAILBOX_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace vs_text::hostkit {

class FileIo;

struct MailboxMessage {
    unsigned number = 0;     // 1, 2, ... in the order of the file
    uint64_t separator = 0;  // where its "From " line starts
    uint64_t start = 0;      // the first byte after the "From " line
    uint64_t end = 0;        // one past its last byte
};

// True when bytes (the start of a file) begin with a separator line.
bool BeginsLikeMailbox(std::string_view bytes);

// True when the first line of bytes (the start of a file) is a separator
// line as mailboxes write it: "From ", the sender (no space in it), a
// space, and a date with its time of day (H:MM or HH:MM), as in "From
// ann@example.org Mon Jan  1 10:00:00 2024" or Thunderbird's "From - Mon
// Jan 01 ...".  A file of prose that happens to begin with "From " is no
// mailbox.
bool IsMailboxStart(std::string_view bytes);

class MailboxSplitter {
public:
    static constexpr size_t kPieceSize = 256 * 1024;

    // Reads count bytes at offset into buffer; returns how many it read
    // (fewer only at the end of the data).  May throw; the exception passes
    // through next().
    using ReadAt = std::function<size_t(uint64_t offset, void *buffer, size_t count)>;

    // Splits size bytes served by read.  The data need not be a mailbox: when
    // it does not begin with a separator line, it is one message, 0 to size.
    MailboxSplitter(ReadAt read, uint64_t size);
    // Splits an open file (FileIo::readAt; a read error throws FileError).
    explicit MailboxSplitter(const FileIo &file);

    // The next message; false after the last.
    bool next(MailboxMessage &message);

    // True when the data began with a separator line (known after the first
    // next()).
    bool isMailbox() const { return isMailbox_; }

private:
    bool fill();
    // Scans on to the next separator line; returns its offset, or size_.
    uint64_t findSeparator(uint64_t &endOfPrevious);
    uint64_t skipLine(uint64_t from);
    int byteAt(uint64_t offset);

    ReadAt read_;
    uint64_t size_;
    std::unique_ptr<unsigned char[]> piece_;
    uint64_t pieceStart_ = 0;
    size_t pieceLength_ = 0;
    uint64_t pos_ = 0;           // where the scan goes on
    unsigned count_ = 0;
    bool started_ = false;
    bool isMailbox_ = false;
};

// Every message of a file at once; for tests and small files.
std::vector<MailboxMessage> SplitMailbox(const FileIo &file);

}  // namespace vs_text::hostkit

#endif
