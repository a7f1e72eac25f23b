/*
 * fd_sink.cpp - FdSink: complete writes, retried on interruption.
 */
#include "fd_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

#include "messages.h"

namespace vs_text::cli {

// Gathers output bytes in pending_ and sends them to a descriptor through one vectored write path.
// Small pieces collect until the buffer is full, while large ones may bypass it except for a tail
// of less than a page. The first failed write leaves its errno in error_, after which writing is
// refused, so a caller may check late, and close() turns that state into an exception.
FdSink::FdSink() : fd_(STDOUT_FILENO), owned_(false), writev_(::writev), name_("standard output") {}

FdSink::FdSink(int fd, std::string name, vs_text::hostkit::WritevFn writev)
    : fd_(fd), owned_(false), writev_(writev), name_(std::move(name)) {}

FdSink::FdSink(const std::string &path) : owned_(true), writev_(::writev), name_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) throw CommandError("cannot write " + Quote(path) + ": " + std::strerror(errno));
}

FdSink::~FdSink() {
    flush();
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool FdSink::write(std::string_view bytes) {
    if (error_ != 0) return false;
    if (pending_.size() < kPageSize && bytes.size() >= kDirectSize) return writeToPageEnd(bytes);
    // Reserved on first gathering, so a sink fed only large pieces never allocates the full
    // buffer.
    if (pending_.capacity() < kBufferSize) pending_.reserve(kBufferSize);
    while (!bytes.empty()) {
        const size_t room = kBufferSize - pending_.size();
        pending_.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        // Flushing the moment the buffer fills keeps room above zero, so each pass of the loop
        // makes progress.
        if (pending_.size() == kBufferSize && !flush()) return false;
    }
    return true;
}

bool FdSink::flush() {
    if (!writeOut(pending_)) return false;
    pending_.clear();
    return true;
}

bool FdSink::writeOut(std::string_view bytes) { return writeOut(std::string_view(), bytes); }

bool FdSink::writeToPageEnd(std::string_view bytes) {
    // With 100 bytes gathered at offset 0 and a piece of 65,537, the sum 65,637 leaves end = 101:
    // 65,536 bytes go out and 101 wait.
    const size_t end = static_cast<size_t>((written_ + pending_.size() + bytes.size()) % kPageSize);
    assert(end < bytes.size());  // bytes is at least kDirectSize, more than a page
    if (!writeOut(pending_, bytes.substr(0, bytes.size() - end))) return false;
    pending_.assign(bytes.substr(bytes.size() - end));
    return true;
}

bool FdSink::writeOut(std::string_view first, std::string_view second) {
    if (error_ != 0 || fd_ < 0) return false;
    iovec pieces[2] = {{const_cast<char *>(first.data()), first.size()},
                       {const_cast<char *>(second.data()), second.size()}};
    if (!vs_text::hostkit::WritevFully(fd_, pieces, 2, writev_)) {
        error_ = errno;
        return false;
    }
    written_ += first.size() + second.size();
    return true;
}

void FdSink::close() {
    flush();
    if (owned_ && fd_ >= 0) {
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
        // Keeps the destructor from closing the descriptor again, when its number may already
        // belong to another file.
        fd_ = -1;
    }
    if (error_ != 0) throw CommandError("cannot write " + Quote(name_) + ": " + std::strerror(error_));
}

}  // namespace vs_text::cli
