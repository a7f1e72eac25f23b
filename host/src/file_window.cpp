/*
 * file_window.cpp - LargeFile (a descriptor read with pread, any size) and
 * FileWindow (the IoObject routines over one range of a ByteSource).
 *
 * State per window: its source, the range, the filter's position inside it
 * and one read buffer.  Positions the filter sees are window positions;
 * start_ + position is the offset in the source.  The position never leaves
 * [0, length_]: a seek that would is refused and changes nothing.
 */
#include "vs_text/hostkit/file_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "descriptor_io.h"
#include "io_routines.h"
#include "read_buffer.h"

namespace vs_text::hostkit {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -1;

}  // namespace

// ---- LargeFile ----

std::shared_ptr<LargeFile> LargeFile::Open(const std::string &path) { return OpenAt(AT_FDCWD, path, path, true); }

std::shared_ptr<LargeFile> LargeFile::OpenAt(int folderFd, const std::string &name, const std::string &path,
                                             bool followLinks, struct stat *status) {
    int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) throw FileError(path, errno, ErrorText(errno));
    struct stat st {};
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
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

std::shared_ptr<LargeFile> LargeFile::FromDescriptor(int source, const std::string &displayName) {
    struct stat st {};
    if (::fstat(source, &st) != 0) throw FileError(displayName, errno, ErrorText(errno));
    if (S_ISDIR(st.st_mode)) throw FileError(displayName, EISDIR, ErrorText(EISDIR));
    int fd;
    if (S_ISREG(st.st_mode) && ::lseek(source, 0, SEEK_CUR) == 0) {
        fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw FileError(displayName, errno, ErrorText(errno));
    } else {
        fd = Spool(source, displayName, UINT64_MAX);
    }
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        throw FileError(displayName, error, ErrorText(error));
    }
    return std::shared_ptr<LargeFile>(new LargeFile(fd, displayName, static_cast<uint64_t>(st.st_size)));
}

LargeFile::~LargeFile() {
    if (fd_ >= 0) ::close(fd_);
}

ssize_t LargeFile::readAt(uint64_t offset, void *buffer, size_t count) const {
    return PreadFully(fd_, buffer, count, offset);
}

size_t LargeFile::readOrThrow(uint64_t offset, void *buffer, size_t count) const {
    ssize_t n = readAt(offset, buffer, count);
    if (n < 0) throw FileError(name_, errno, ErrorText(errno));
    return static_cast<size_t>(n);
}

// ---- FileWindow ----

// The routines of every FileWindow object: the shared five, and its own close and open.
struct FileWindowRoutines : ReaderRoutines<FileWindow> {

    // The host owns the window: the filter's close leaves it alone.
    static int32_t Close(IoObject *) { return kOk; }
    // Part files are named after a whole file; a range has no siblings.
    static int32_t Open(IoObject **, uint32_t, void *, uint32_t) { return kFailed; }
};

FileWindow::FileWindow(std::shared_ptr<const ByteSource> source, uint64_t start, uint64_t length)
    : source_(std::move(source)), start_(start), length_(length) {
    if (!source_) throw FileError("", EINVAL, "a window needs a source");
    if (length_ > kMaxLength)
        throw FileError(source_->name(), EFBIG, "too large: a stream reads at most 4 GiB");
    if (start_ > source_->size() || length_ > source_->size() - start_)
        throw FileError(source_->name(), ERANGE, "the range lies outside the file");
    // A message of a mailbox is often a few KB: its buffer need not be larger.
    buffer_ = std::make_unique<ReadBuffer>(static_cast<size_t>(std::min<uint64_t>(length_, kBufferSize)));
    record_.routines = {FileWindowRoutines::Close, FileWindowRoutines::Read, FileWindowRoutines::Write,
                        FileWindowRoutines::Seek,  FileWindowRoutines::Tell, FileWindowRoutines::GetInfo,
                        FileWindowRoutines::Open};
    record_.owner = this;
}

FileWindow *FileWindow::From(IoObject *io) {
    if (!io || io->read != FileWindowRoutines::Read) return nullptr;
    return FileWindowRoutines::Self(io);
}

FileWindow::~FileWindow() = default;

int32_t FileWindow::read(void *buffer, uint32_t count, uint32_t *got) {
    ++stats_.readCalls;
    int32_t status = buffer_->serve(pos_, length_, buffer, count, got, [this](uint64_t at, unsigned char *bytes, size_t want) {
        ++stats_.sourceReads;
        return source_->readAt(start_ + at, bytes, want);
    });
    assert(pos_ <= length_);
    return status;
}

int32_t FileWindow::seek(uint16_t whence, uint32_t offset) {
    const int64_t target = SeekTarget(whence, offset, pos_, length_);
    if (target < 0 || static_cast<uint64_t>(target) > length_) {
        ++stats_.seeksRefused;
        return kFailed;
    }
    pos_ = static_cast<uint64_t>(target);
    return kOk;
}

}  // namespace vs_text::hostkit
