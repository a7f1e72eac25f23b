/*
 * fd_sink.cpp - FdSink: complete writes, retried on interruption.
 */
#include "fd_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "messages.h"

namespace vs_text::cli {

FdSink::FdSink() : fd_(STDOUT_FILENO), owned_(false), name_("standard output") {}

FdSink::FdSink(const std::string &path) : owned_(true), name_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) throw CommandError("cannot write " + Quote(path) + ": " + std::strerror(errno));
}

FdSink::~FdSink() {
    flush();
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool FdSink::write(std::string_view bytes) {
    if (error_ != 0) return false;
    if (pending_.empty() && bytes.size() >= kDirectSize) return writeOut(bytes);
    if (pending_.capacity() < kBufferSize) pending_.reserve(kBufferSize);
    while (!bytes.empty()) {
        const size_t room = kBufferSize - pending_.size();
        pending_.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        if (pending_.size() == kBufferSize && !flush()) return false;
    }
    return true;
}

bool FdSink::flush() {
    if (!writeOut(pending_)) return false;
    pending_.clear();
    return true;
}

bool FdSink::writeOut(std::string_view bytes) {
    if (error_ != 0 || fd_ < 0) return false;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void FdSink::close() {
    flush();
    if (owned_ && fd_ >= 0) {
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
    }
    if (error_ != 0) throw CommandError("cannot write " + Quote(name_) + ": " + std::strerror(error_));
}

}  // namespace vs_text::cli
