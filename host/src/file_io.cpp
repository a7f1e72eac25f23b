/*
 * file_io.cpp - FileIo: the IoObject routines over an ordinary file.
 *
 * State per object: the descriptor (its own, or a LargeFile's it shares),
 * the host file's directory (for IoOpen type 9, opened only when the filter
 * asks for a part file: most files have none, and an open costs as much as
 * reading a small file), the filter's position and one read window, no
 * larger than the file.  The routines are plain functions with C
 * linkage-compatible signatures; each finds its FileIo through the record
 * at the start of the object.
 */
#include "vs_text/hostkit/file_io.h"

#include "vs_text/hostkit/byte_source.h"

#include "io_routines.h"
#include "read_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vs_text::hostkit {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -1;

// The part of a path up to and including its last '/', or "" for a bare name.
std::string DirectoryPart(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int OpenDirectory(const std::string &dirPart) {
    return ::open(dirPart.empty() ? "." : dirPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A sibling name is acceptable when it names an entry of the host file's own
// directory; gives that entry's name, or "" when the name is refused.
std::string SiblingEntry(const char *name, const std::string &hostDirPart) {
    std::string text(name);
    std::string dirPart = DirectoryPart(text);
    if (!dirPart.empty() && dirPart != hostDirPart) return {};
    std::string entry = text.substr(dirPart.size());
    if (entry.empty() || entry == "." || entry == "..") return {};
    return entry;
}

}  // namespace

// The routines of every FileIo object: the shared five, and its own close and open.
struct FileIoRoutines : ReaderRoutines<FileIo> {

    static int32_t Close(IoObject *io) {
        FileIo *self = Self(io);
        if (self->ownedByFilter_) delete self;
        return kOk;
    }
    static int32_t Open(IoObject **newOut, uint32_t type, void *request, uint32_t) {
        if (!newOut || !request || (type & 0xFFFF) != VW_IO_OPEN_SIBLING) return kFailed;
        const auto *sibling = static_cast<const SiblingSpec *>(request);
        FileIo *beside = FileIo::From(sibling->beside);
        if (!beside) return kFailed;
        return beside->openSibling(newOut, *sibling);
    }
};

FileIo::FileIo(int fd, bool hasDirectory, std::string path, std::string dirPart, uint64_t size)
    : fd_(fd), hasDirectory_(hasDirectory), path_(std::move(path)), dirPart_(std::move(dirPart)), size_(size),
      window_(std::make_unique<ReadBuffer>(static_cast<size_t>(std::min<uint64_t>(size, kWindowSize)))) {
    record_.routines = {FileIoRoutines::Close, FileIoRoutines::Read, FileIoRoutines::Write,
                        FileIoRoutines::Seek,  FileIoRoutines::Tell, FileIoRoutines::GetInfo,
                        FileIoRoutines::Open};
    record_.owner = this;
}

FileIo::~FileIo() {
    if (fd_ >= 0 && !shared_) ::close(fd_);
    if (dirFd_ >= 0) ::close(dirFd_);
}

FileIo *FileIo::From(IoObject *io) {
    if (!io || io->read != FileIoRoutines::Read) return nullptr;
    return FileIoRoutines::Self(io);
}

std::unique_ptr<FileIo> FileIo::Open(const std::string &path) { return OpenUpTo(path, false); }

std::unique_ptr<FileIo> FileIo::OpenHead(const std::string &path) { return OpenUpTo(path, true); }

std::unique_ptr<FileIo> FileIo::OpenUpTo(const std::string &path, bool headOnly) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw FileError(path, errno, ErrorText(errno));
    struct stat st {};
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
    if (error == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(path, 0, "not an ordinary file");
    }
    if (error == 0 && !headOnly && static_cast<uint64_t>(st.st_size) > kMaxSize) error = EFBIG;
    if (error != 0) {
        ::close(fd);
        throw FileError(path, error,
                        error == EFBIG ? "too large: the filter reads at most 4 GiB" : ErrorText(error));
    }
    std::string dirPart = DirectoryPart(path);
    return std::unique_ptr<FileIo>(new FileIo(fd, true, path, std::move(dirPart),
                                              std::min<uint64_t>(static_cast<uint64_t>(st.st_size), kMaxSize)));
}

std::unique_ptr<FileIo> FileIo::Over(std::shared_ptr<const LargeFile> file, bool withPartFiles) {
    auto io = std::unique_ptr<FileIo>(new FileIo(file->descriptor(), withPartFiles, file->name(), DirectoryPart(file->name()),
                                                 std::min<uint64_t>(file->size(), kMaxSize)));
    io->shared_ = std::move(file);
    return io;
}

std::unique_ptr<FileIo> FileIo::FromDescriptor(int source, const std::string &displayName) {
    std::shared_ptr<LargeFile> file;
    try {
        file = LargeFile::FromDescriptor(source, displayName, kMaxSize);
    } catch (const FileError &e) {
        if (e.error() != EFBIG) throw;
        file.reset();
    }
    if (!file || file->size() > kMaxSize) throw FileError(displayName, EFBIG, "too large: the filter reads at most 4 GiB");
    return Over(std::move(file), /*withPartFiles=*/false);
}

size_t FileIo::readAt(uint64_t offset, void *buffer, size_t count) const {
    ReadBuffer &window = *window_;
    if (size_ > 0 && size_ <= window.capacity) {
        // The file fits the window: one read of it serves the host's looks
        // (the type, a mailbox's separators, the line end) and every read
        // of the filter, which would fill the window the same way.
        if (window.length == 0) {
            ssize_t n = PreadFully(fd_, window.bytes.get(), static_cast<size_t>(size_), 0);
            if (n < 0) throw FileError(path_, errno, ErrorText(errno));
            window.start = 0;
            window.length = static_cast<size_t>(n);
        }
        if (window.start == 0) {
            size_t n = offset < window.length ? std::min<size_t>(count, window.length - offset) : 0;
            if (n > 0) std::memcpy(buffer, window.bytes.get() + offset, n);
            return n;
        }
    }
    ssize_t n = PreadFully(fd_, buffer, count, offset);
    if (n < 0) throw FileError(path_, errno, ErrorText(errno));
    return static_cast<size_t>(n);
}

bool FileIo::holdsWholeFile() const {
    const ReadBuffer &window = *window_;
    return size_ > 0 && window.start == 0 && window.length == size_;
}

int32_t FileIo::read(void *buffer, uint32_t count, uint32_t *got) {
    ++stats_.readCalls;
    return window_->serve(pos_, size_, buffer, count, got, [this](uint64_t at, unsigned char *bytes, size_t want) {
        ++stats_.systemReads;
        return PreadFully(fd_, bytes, want, at);
    });
}

int32_t FileIo::seek(uint16_t whence, uint32_t offset) {
    int64_t target = SeekTarget(whence, offset, pos_, size_);
    if (target < 0 || static_cast<uint64_t>(target) > kMaxSize) return kFailed;
    pos_ = static_cast<uint64_t>(target);
    return kOk;
}

int32_t FileIo::openSibling(IoObject **newOut, const SiblingSpec &request) {
    if (!hasDirectory_ || !std::memchr(request.name, '\0', sizeof request.name)) {
        ++stats_.siblingRefusals;
        return kFailed;
    }
    std::string entry = SiblingEntry(request.name, dirPart_);
    if (dirFd_ < 0 && !entry.empty()) dirFd_ = OpenDirectory(dirPart_);
    if (entry.empty() || dirFd_ < 0) {
        ++stats_.siblingRefusals;
        return kFailed;
    }
    int fd = ::openat(dirFd_, entry.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return kFailed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxSize) {
        ::close(fd);
        ++stats_.siblingRefusals;
        return kFailed;
    }
    auto *sibling = new FileIo(fd, true, dirPart_ + entry, dirPart_, static_cast<uint64_t>(st.st_size));
    sibling->ownedByFilter_ = true;
    ++stats_.siblingOpens;
    *newOut = sibling->io();
    return kOk;
}

}  // namespace vs_text::hostkit
