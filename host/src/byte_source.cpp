/*
 * byte_source.cpp - LargeFile: an ordinary file of any size, one descriptor
 * read with pread from any thread.
 */
#include "vs_text/hostkit/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vs_text::hostkit {

// Turns a path, a folder-relative name or a caller's descriptor into a shared LargeFile, which
// owns its descriptor and closes it when the last shared_ptr goes. Opening by name refuses
// whatever is not an ordinary file, while FromDescriptor spools pipes and the like into an unnamed
// file first. Reads carry their own offset, so they neither use nor move a file position.
std::shared_ptr<LargeFile> LargeFile::Open(const std::string &path) { return OpenAt(AT_FDCWD, path, path, true); }

std::shared_ptr<LargeFile> LargeFile::OpenAt(int folderFd, const std::string &name, const std::string &path,
                                             bool followLinks, struct stat *status) {
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open, so that the type check
    // below can refuse it.
    int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) throw FileError(path, errno, ErrorText(errno));
    struct stat st {};
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    // A read-only open of a folder succeeds, so the error has to be made here.
    if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
    if (error != 0) {
        ::close(fd);
        throw FileError(path, error, ErrorText(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(path, 0, "not an ordinary file");
    }
    if (status) *status = st;
    return std::shared_ptr<LargeFile>(new LargeFile(fd, path, static_cast<uint64_t>(st.st_size)));
}

std::shared_ptr<LargeFile> LargeFile::Adopt(int fd, const std::string &path, uint64_t size) {
    return std::shared_ptr<LargeFile>(new LargeFile(fd, path, size));
}

std::shared_ptr<LargeFile> LargeFile::FromDescriptor(int source, const std::string &displayName, uint64_t maxSpooled) {
    std::shared_ptr<LargeFile> file = FromDescriptor(source, displayName, SpoolLimits{maxSpooled, std::nullopt});
    // The limits overload returns a shortened file and records the cut; here that is a failure,
    // and the spooled copy is closed as file unwinds.
    if (file->cut() == SpoolCut::Size) throw FileError(displayName, EFBIG, "too large");
    return file;
}

std::shared_ptr<LargeFile> LargeFile::FromDescriptor(int source, const std::string &displayName,
                                                     const SpoolLimits &limits) {
    struct stat st {};
    if (::fstat(source, &st) != 0) throw FileError(displayName, errno, ErrorText(errno));
    if (S_ISDIR(st.st_mode)) throw FileError(displayName, EISDIR, ErrorText(EISDIR));
    int fd;
    SpoolCut cut = SpoolCut::None;
    // A regular file already read to offset 100, say, is spooled: pread on a duplicate would see
    // its first 100 bytes again.
    if (S_ISREG(st.st_mode) && ::lseek(source, 0, SEEK_CUR) == 0) {
        fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw FileError(displayName, errno, ErrorText(errno));
    } else {
        fd = SpoolToUnnamedFile(source, displayName, limits, cut);
    }
    // st still describes source; a spooled copy has its own size.
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        throw FileError(displayName, error, ErrorText(error));
    }
    std::shared_ptr<LargeFile> file(new LargeFile(fd, displayName, static_cast<uint64_t>(st.st_size)));
    file->cut_ = cut;
    return file;
}

LargeFile::~LargeFile() {
    if (fd_ >= 0) ::close(fd_);
}

ssize_t LargeFile::readAt(uint64_t offset, void *buffer, size_t count) const {
    return PreadFully(fd_, buffer, count, offset);
}

size_t LargeFile::readOrThrow(uint64_t offset, void *buffer, size_t count) const {
    ssize_t n = readAt(offset, buffer, count);
    // Only a negative count throws; a short read is returned as it is.
    if (n < 0) throw FileError(name_, errno, ErrorText(errno));
    return static_cast<size_t>(n);
}

}  // namespace vs_text::hostkit
