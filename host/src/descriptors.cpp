/*
 * descriptors.cpp - the read, write and spool loops on descriptors, and the
 * unnamed temporary file.
 */
#include "vs_text/hostkit/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "vs_text/hostkit/mailbox.h"

namespace vs_text::hostkit {

// Moves bytes between descriptors in loops that restart after EINTR and go on after partial
// transfers, so one short system call does not end the work. Spooling ties the pieces together: it
// opens an unnamed temporary file, waits for the source within an optional deadline, and passes
// what it reads to the write loop. Failures of the plain loops come back as a return value with
// errno set; spooling turns them into FileError.
std::string ErrorText(int error) { return std::strerror(error); }

ssize_t PreadFully(int fd, void *buffer, size_t count, uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, static_cast<char *>(buffer) + done, count - done,
                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Bytes already read win over a later error: the caller then gets a short count, and -1
        // only when the first read fails.
        if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, const char *data, size_t count) {
    iovec piece{const_cast<char *>(data), count};
    return WritevFully(fd, &piece, 1);
}

// Advances the caller's pieces in place, so they no longer describe the full data afterwards, even
// on failure.
bool WritevFully(int fd, iovec *pieces, size_t count, WritevFn writev) {
    size_t at = 0;
    while (at < count && pieces[at].iov_len == 0) ++at;
    while (at < count) {
        const int now = static_cast<int>(std::min(kWritevPieces, count - at));
        const ssize_t n = writev(fd, pieces + at, now);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing sets no errno, and callers report errno when this returns false.
            if (n == 0) errno = EIO;
            return false;
        }
        // Past the pieces written whole; one written in part goes on from
        // where it stopped.
        size_t done = static_cast<size_t>(n);
        while (at < count && done >= pieces[at].iov_len) done -= pieces[at++].iov_len;
        // With pieces of 5 and 10 bytes and n = 8, the first is dropped, done is 3, and the second
        // goes on at its byte 3 with 7 left.
        if (done > 0) {
            pieces[at].iov_base = static_cast<char *>(pieces[at].iov_base) + done;
            pieces[at].iov_len -= done;
        }
        while (at < count && pieces[at].iov_len == 0) ++at;
    }
    return true;
}

int OpenUnnamedFile() {
    const char *dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT)) return fd;
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string pattern = folder + "/vs_text-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // mkostemp has put the real name into pattern; the unlinked file lives until its descriptor is
    // closed.
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

namespace {

// Waits until source has bytes or its end, or the deadline passes (false).
bool ReadyBefore(int source, const std::optional<std::chrono::steady_clock::time_point> &deadline) {
    if (!deadline) return true;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        struct pollfd ready {source, POLLIN, 0};
        // The cast cut off the fraction, so 7.9 ms left counts as 7 and polls for 8 rather than
        // waking early. A timeout goes round again to check the clock.
        int n = ::poll(&ready, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, INT32_MAX)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // the read says what is wrong
    }
}

}  // namespace

// The caller owns the returned descriptor. Reaching a limit is no error: cut says why the copy
// stopped, and the file holds what was kept.
int SpoolToUnnamedFile(int source, const std::string &displayName, const SpoolLimits &limits, SpoolCut &cut) {
    int fd = OpenUnnamedFile();
    if (fd < 0) throw FileError(displayName, errno, "cannot create a temporary file: " + ErrorText(errno));
    // Takes the error by value, since close may change errno.
    auto fail = [&](int error) {
        ::close(fd);
        return FileError(displayName, error, ErrorText(error));
    };
    uint64_t keep = limits.keep;
    uint64_t total = 0;
    cut = SpoolCut::None;
    if (limits.wholeMailbox && keep != UINT64_MAX) {
        // The first line decides whether keep holds: it is read whole (up to
        // kHeadBytes), past keep if need be.
        constexpr size_t kHeadBytes = 4096;
        char head[kHeadBytes];
        size_t got = 0;
        bool ended = false;
        while (got < kHeadBytes && std::memchr(head, '\n', got) == nullptr) {
            if (!ReadyBefore(source, limits.deadline)) {
                cut = SpoolCut::Deadline;
                break;
            }
            ssize_t n = ::read(source, head + got, kHeadBytes - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw fail(errno);
            if (n == 0) {
                ended = true;
                break;
            }
            got += static_cast<size_t>(n);
        }
        // A mailbox lifts the size limit for the rest of the copy too.
        if (IsMailboxStart(std::string_view(head, got))) keep = UINT64_MAX;
        const size_t kept = static_cast<size_t>(std::min<uint64_t>(got, keep));
        if (!WriteFully(fd, head, kept)) throw fail(errno);
        total = kept;
        // With keep 10 and 50 bytes read, 10 are written and the cut is Size, even if the deadline
        // also passed.
        if (kept < got) cut = SpoolCut::Size;
        if (ended || cut != SpoolCut::None) return fd;
    }
    constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    for (;;) {
        if (!ReadyBefore(source, limits.deadline)) {
            cut = SpoolCut::Deadline;
            return fd;
        }
        // One byte past what is kept tells a stream that goes on from one that ends there.
        const uint64_t room = keep - total;
        // With no room left this asks for 1 byte: end of stream means nothing was cut, a byte
        // means Size. The extra byte is added only below kChunk, so an unlimited keep cannot
        // overflow.
        ssize_t n = ::read(source, chunk.get(), static_cast<size_t>(std::min<uint64_t>(kChunk, room + (room < kChunk))));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return fd;
        const size_t kept = n > 0 ? static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(n), room)) : 0;
        if (n < 0 || !WriteFully(fd, chunk.get(), kept)) throw fail(errno);
        total += kept;
        if (kept < static_cast<size_t>(n)) {
            cut = SpoolCut::Size;
            return fd;
        }
    }
}

}  // namespace vs_text::hostkit
