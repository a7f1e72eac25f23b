/*
 * descriptor_io.cpp - reads and copies on descriptors: the pread loop every
 * file source uses, and the spooling of pipes to unnamed files.
 */
#include "descriptor_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vs_text/hostkit/file_io.h"

namespace vs_text::hostkit {

std::string ErrorText(int error) { return std::strerror(error); }

ssize_t PreadFully(int fd, void *buffer, size_t count, uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        // pread takes its own offset and leaves the descriptor's file position alone. After a
        // short read the loop asks for the rest: with count 10 and 4 bytes received, the next call
        // wants 6 bytes at offset + 4.
        ssize_t n = ::pread(fd, static_cast<char *>(buffer) + done, count - done,
                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A failure after some bytes returns those bytes; -1 means that none arrived, with errno
        // still as pread left it.
        if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

namespace {

// An unnamed file in $TMPDIR (or /tmp) that disappears with its descriptor.
int CreateUnnamedFile() {
    const char *dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    // These errors can mean that the kernel or file system lacks O_TMPFILE, so a named file is
    // tried instead. Other failures go back as -1 with errno for the caller's message.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT)) return fd;
    std::string pattern = folder + "/vs_text-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // mkostemp has put the real name into pattern; once unlinked, the file lives only as long as
    // its descriptor.
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

// The caller owns the returned descriptor; source is read to its end but not closed here.
int Spool(int source, const std::string &displayName, uint64_t maxSize) {
    int fd = CreateUnnamedFile();
    if (fd < 0) throw FileError(displayName, errno, "cannot create a temporary file: " + ErrorText(errno));
    std::unique_ptr<char[]> chunk(new char[1 << 20]);
    uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(source, chunk.get(), 1 << 20);
        if (n < 0 && errno == EINTR) continue;
        int error = errno;
        if (n < 0 || (n > 0 && !WriteFully(fd, chunk.get(), static_cast<size_t>(n)))) {
            ::close(fd);
            throw FileError(displayName, n < 0 ? error : errno, ErrorText(n < 0 ? error : errno));
        }
        if (n == 0) return fd;
        total += static_cast<uint64_t>(n);
        // Checked after the write, so the file may pass maxSize by up to one chunk (1 MiB) before
        // this throws; exactly maxSize bytes are accepted.
        if (total > maxSize) {
            ::close(fd);
            throw FileError(displayName, EFBIG, "too large: the filter reads at most 4 GiB");
        }
    }
}

}  // namespace vs_text::hostkit
