/*
 * mailbox.cpp - MailboxSplitter: finding the separator lines of a mailbox.
 *
 * State: one piece of the file (kPieceSize bytes read at pieceStart_), the
 * offset the scan goes on from (the next separator line once one message
 * has been given out) and the count of messages given.  Lines are looked at
 * only for two things: whether they are empty and whether they begin with
 * "From ", so the scan is a byte loop with no copy of the lines.
 */
#include "vs_text/hostkit/mailbox.h"

#include <algorithm>

#include "vs_text/hostkit/file_io.h"

namespace vs_text::hostkit {

namespace {

constexpr char kSeparator[] = "From ";
constexpr size_t kSeparatorLength = sizeof kSeparator - 1;

}  // namespace

bool BeginsLikeMailbox(std::string_view bytes) {
    return bytes.substr(0, kSeparatorLength) == kSeparator;
}

bool IsMailboxStart(std::string_view bytes) {
    if (!BeginsLikeMailbox(bytes)) return false;
    std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
    size_t sender = kSeparatorLength;
    size_t space = line.find(' ', sender);
    if (space == sender || space == std::string_view::npos) return false;
    auto digit = [&line](size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
    for (size_t colon = line.find(':', space); colon != std::string_view::npos; colon = line.find(':', colon + 1))
        if (digit(colon - 1) && digit(colon + 1) && digit(colon + 2) && colon - 1 > space) return true;
    return false;
}

MailboxSplitter::MailboxSplitter(ReadAt read, uint64_t size)
    : read_(std::move(read)), size_(size), piece_(new unsigned char[kPieceSize]) {}

MailboxSplitter::MailboxSplitter(const FileIo &file)
    : MailboxSplitter([&file](uint64_t offset, void *buffer, size_t count) {
                          return file.readAt(offset, buffer, count);
                      },
                      file.size()) {}

int MailboxSplitter::byteAt(uint64_t offset) {
    if (offset >= size_) return -1;
    if (offset < pieceStart_ || offset >= pieceStart_ + pieceLength_) {
        pieceStart_ = offset;
        pieceLength_ = 0;
        size_t want = static_cast<size_t>(std::min<uint64_t>(kPieceSize, size_ - offset));
        pieceLength_ = read_(offset, piece_.get(), want);
        if (pieceLength_ == 0) {
            size_ = offset;  // the data ended early: it ends here
            return -1;
        }
    }
    return piece_[offset - pieceStart_];
}

uint64_t MailboxSplitter::skipLine(uint64_t from) {
    for (;;) {
        int c = byteAt(from);
        if (c < 0) return from;
        ++from;
        if (c == '\n') return from;
    }
}

uint64_t MailboxSplitter::findSeparator(uint64_t &endOfPrevious) {
    uint64_t line = pos_;
    uint64_t blankEndLength = 0;  // the line end of an empty previous line, 0 when it was not empty
    for (;;) {
        if (byteAt(line) < 0) {
            endOfPrevious = size_ - blankEndLength;
            return size_;
        }
        if (blankEndLength != 0) {
            size_t i = 0;
            while (i < kSeparatorLength && byteAt(line + i) == kSeparator[i]) ++i;
            if (i == kSeparatorLength) {
                endOfPrevious = line - blankEndLength;
                return line;
            }
        }
        int first = byteAt(line);
        int second = byteAt(line + 1);
        if (first == '\n')
            blankEndLength = 1;
        else if (first == '\r' && second == '\n')
            blankEndLength = 2;
        else
            blankEndLength = 0;
        line = skipLine(line);
    }
}

bool MailboxSplitter::next(MailboxMessage &message) {
    if (!started_) {
        started_ = true;
        char head[kSeparatorLength];
        size_t got = 0;
        while (got < kSeparatorLength && byteAt(got) >= 0) {
            head[got] = static_cast<char>(byteAt(got));
            ++got;
        }
        isMailbox_ = BeginsLikeMailbox(std::string_view(head, got));
        if (!isMailbox_) {
            message = {++count_, 0, 0, size_};
            pos_ = size_;
            return true;
        }
    } else if (pos_ >= size_) {
        return false;
    }
    message.number = ++count_;
    message.separator = pos_;
    message.start = skipLine(pos_);
    pos_ = message.start;
    uint64_t end = size_;
    pos_ = findSeparator(end);
    message.end = end < message.start ? message.start : end;
    return true;
}

std::vector<MailboxMessage> SplitMailbox(const FileIo &file) {
    std::vector<MailboxMessage> messages;
    MailboxSplitter splitter(file);
    MailboxMessage message;
    while (splitter.next(message)) messages.push_back(message);
    return messages;
}

}  // namespace vs_text::hostkit
