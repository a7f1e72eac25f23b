/*
 * byte_source.h - bytes that can be read at any offset, from several
 * threads at once, and the one kind every file is: an ordinary file of any
 * size opened once and read with pread.
 *
 * Windows (FileWindow), mailbox splitting and the pieces of a large file
 * read their bytes through a ByteSource; a FileIo can share a LargeFile's
 * descriptor (FileIo::Over).  Standard input and pipes become a LargeFile
 * by being copied to an unnamed file first, since the filter seeks.
 */
#ifndef VS_TEXT_HOSTKIT_BYTE_SOURCE_H
#define VS_TEXT_HOSTKIT_BYTE_SOURCE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vs_text/hostkit/descriptors.h"

namespace vs_text::hostkit {

// Bytes that can be read at any offset, from several threads at once.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads up to count bytes at offset into buffer.  Returns the number read,
    // fewer than count only at the end of the source, or -1 with errno set.
    virtual ssize_t readAt(uint64_t offset, void *buffer, size_t count) const = 0;

    // The number of bytes in the source.
    virtual uint64_t size() const = 0;

    // The name errors about this source give (a path, "standard input").
    virtual const std::string &name() const = 0;
};

// An ordinary file of any size, opened once and read with pread.
class LargeFile final : public ByteSource {
public:
    // Opens an ordinary file.  Throws FileError (a folder, a device, a
    // missing or unreadable file); the size is not limited.
    static std::shared_ptr<LargeFile> Open(const std::string &path);

    // Opens the ordinary file name in the open folder folderFd (AT_FDCWD: the
    // working folder); with followLinks false a symbolic link is refused
    // (ELOOP).  path is the name errors and name() give; the file's status
    // goes to *status when it is given.  Throws FileError as Open does.
    static std::shared_ptr<LargeFile> OpenAt(int folderFd, const std::string &name, const std::string &path,
                                             bool followLinks, struct stat *status = nullptr);

    // Takes over fd, an ordinary file open for reading whose size the
    // caller's fstat gave: for a caller that opened and looked at the file
    // itself.  The descriptor is closed with the LargeFile.
    static std::shared_ptr<LargeFile> Adopt(int fd, const std::string &path, uint64_t size);

    // Serves the bytes of an open descriptor (standard input, a pipe): an
    // ordinary file at offset 0 is read in place, anything else is first
    // copied to an unnamed temporary file, at most maxSpooled bytes of it
    // (more is a FileError with EFBIG).  Throws FileError.
    static std::shared_ptr<LargeFile> FromDescriptor(int fd, const std::string &displayName,
                                                     uint64_t maxSpooled = UINT64_MAX);
    // The same within limits: a copy that stops early is no error, and
    // cut() says why it stopped.
    static std::shared_ptr<LargeFile> FromDescriptor(int fd, const std::string &displayName,
                                                     const SpoolLimits &limits);

    ~LargeFile() override;
    LargeFile(const LargeFile &) = delete;
    LargeFile &operator=(const LargeFile &) = delete;

    // Reads with pread, going on after interrupted and short reads.
    ssize_t readAt(uint64_t offset, void *buffer, size_t count) const override;

    // The size the file had when it was opened.
    uint64_t size() const override { return size_; }

    // The path as given, or the display name of a descriptor.
    const std::string &name() const override { return name_; }

    // Reads exactly count bytes at offset for the host's own use (not
    // fewer unless the file ends).  Returns the number read; throws FileError
    // on a read error.
    size_t readOrThrow(uint64_t offset, void *buffer, size_t count) const;

    // The open descriptor, for a FileIo that reads through it (FileIo::Over).
    int descriptor() const { return fd_; }

    // For a copy of a stream: whether it holds only the stream's start.
    SpoolCut cut() const { return cut_; }

private:
    LargeFile(int fd, std::string name, uint64_t size) : fd_(fd), name_(std::move(name)), size_(size) {}

    int fd_;
    std::string name_;
    uint64_t size_;
    SpoolCut cut_ = SpoolCut::None;
};

}  // namespace vs_text::hostkit

#endif
