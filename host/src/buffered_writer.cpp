/*
 * buffered_writer.cpp - BufferedWriter: held pieces, page-aligned writes
 * and the reservation of a file's blocks ahead of them.
 *
 * State: the pieces held (copied into buffer_ or pointed at), their bytes,
 * the output offset of the next write, and how far the file's blocks are
 * reserved.  Invariant: held_ is the sum of the pieces' lengths, and used_
 * bytes of buffer_ are in pieces_.
 */
#include "vs_text/hostkit/buffered_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

namespace vs_text::hostkit {

BufferedWriter::BufferedWriter(int fd, std::string name, Options options)
    : fd_(fd), name_(std::move(name)), options_(options), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        // Appended to, the writes go on at the end; else where the descriptor stands.
        const int flags = ::fcntl(fd_, F_GETFL);
        const off_t at = flags >= 0 && (flags & O_APPEND) ? st.st_size : ::lseek(fd_, 0, SEEK_CUR);
        offset_ = at > 0 ? static_cast<uint64_t>(at) : 0;
        reserving_ = options_.reserve;
        reservedTo_ = static_cast<uint64_t>(st.st_size);
    }
    options_.reserve = reserving_;
}

BufferedWriter::BufferedWriter() : BufferedWriter(STDOUT_FILENO, "standard output", Options{}) {}

BufferedWriter::~BufferedWriter() {
    if (!closed_) close();
}

bool BufferedWriter::write(std::string_view bytes) {
    if (error_ != 0) return false;
    if (held_ < kPageSize && bytes.size() >= kDirectSize) {
        hold(bytes.data(), bytes.size());
        pointedAt_ = true;
        return writeHeld(false);  // the tail beyond the last page is copied
    }
    while (!bytes.empty()) {
        if (used_ == kBufferSize && !writeHeld(false)) return false;
        const size_t room = kBufferSize - used_;
        copy(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
    }
    return held_ < kHeldBytes || writeHeld(false);
}

bool BufferedWriter::refer(std::string_view bytes) {
    if (error_ != 0) return false;
    if (bytes.size() < kCopyBelow) return write(bytes);
    hold(bytes.data(), bytes.size());
    pointedAt_ = true;
    return held_ < kHeldBytes || writeHeld(false);
}

bool BufferedWriter::release() { return !pointedAt_ || writeHeld(false); }

bool BufferedWriter::flush() { return writeHeld(true); }

void BufferedWriter::copy(std::string_view bytes) {
    if (bytes.empty()) return;
    assert(used_ + bytes.size() <= kBufferSize);
    char *at = buffer_.get() + used_;
    std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
    if (!pieces_.empty() && static_cast<char *>(pieces_.back().iov_base) + pieces_.back().iov_len == at) {
        pieces_.back().iov_len += bytes.size();  // follows the last copy
        held_ += bytes.size();
    } else {
        hold(at, bytes.size());
    }
}

void BufferedWriter::hold(const char *data, size_t size) {
    if (size == 0) return;
    pieces_.push_back(iovec{const_cast<char *>(data), size});
    held_ += size;
}

bool BufferedWriter::writeHeld(bool whole) {
    if (error_ != 0) return false;
    // The bytes beyond the last page boundary the held ones reach stay.
    size_t keep = whole ? 0 : static_cast<size_t>((offset_ + held_) % kPageSize);
    keep = std::min(keep, held_);
    if (keep == held_ && !pointedAt_) return true;  // nothing to write, nothing about to go away
    const size_t out = held_ - keep;
    std::string tail(keep, '\0');
    for (size_t left = keep, i = pieces_.size(); left > 0 && i-- > 0;) {
        iovec &piece = pieces_[i];
        const size_t take = std::min(left, piece.iov_len);
        left -= take;
        std::memcpy(tail.data() + left, static_cast<char *>(piece.iov_base) + piece.iov_len - take, take);
        piece.iov_len -= take;
    }
    if (out > 0) {
        if (reserving_ && offset_ + out > reservedTo_) reserve(offset_ + out);
        if (!WritevFully(fd_, pieces_.data(), pieces_.size(), options_.writev)) {
            error_ = errno != 0 ? errno : EIO;
            return false;
        }
        offset_ += out;
    }
    pieces_.clear();
    used_ = 0;
    held_ = 0;
    pointedAt_ = false;
    copy(tail);
    return true;
}

// Reserves the blocks up to at least need, kReserveStep at a time; on any
// failure (a file system without it, a full disk) it stops trying, and the
// writes themselves say what fails.
void BufferedWriter::reserve(uint64_t need) {
    uint64_t to = std::max(need, reservedTo_ + kReserveStep);
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reservedTo_), static_cast<off_t>(to - reservedTo_)) == 0)
        reservedTo_ = to;
    else
        reserving_ = false;
}

bool BufferedWriter::close() {
    if (closed_) return error_ == 0;
    closed_ = true;
    bool ok = flush();
    // The blocks reserved past the end go back, also those an interrupted
    // run left (cutting a file to its own size frees them).  Failing to is
    // no loss of data, so not an error.
    struct stat st {};
    if (options_.reserve && ::fstat(fd_, &st) == 0) (void)::ftruncate(fd_, st.st_size);
    if (options_.owned && fd_ >= 0) {
        if (::close(fd_) != 0 && ok) {
            error_ = errno;
            ok = false;
        }
        fd_ = -1;
    }
    return ok;
}

}  // namespace vs_text::hostkit
