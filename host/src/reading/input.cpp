/*
 * input.cpp - opening inputs.
 *
 * An ordinary file is read in place.  A pipe or a device named on the
 * command line (for instance a shell's process substitution) is read like
 * standard input.  A folder is an error.
 */
#include "vs_text/reading/input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "vs_text/reading/error.h"

namespace vs_text::reading {

namespace {

using vs_text::hostkit::ErrorText;
using vs_text::hostkit::FileError;
using vs_text::hostkit::FileIo;
using vs_text::hostkit::LargeFile;

std::string BaseName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ReadingError OpenFailure(const std::string &name, int error) {
    return ReadingError("cannot open " + Quote(name) + ": " + ErrorText(error), name, error);
}

// The bytes of the pipe or device open without blocking at fd, which is
// closed.  A named pipe is read as a blocking open would read it, from its
// first writer on, whether that came before the open or comes later: a pipe
// opened before any writer shows no end (poll) until one has come and gone.
std::shared_ptr<LargeFile> CopyOfStream(int fd, const std::string &path, const vs_text::hostkit::SpoolLimits &limits) {
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw OpenFailure(path, errno);
    // Until the deadline at most: the copy then says it was cut.
    vs_text::hostkit::SpoolLimits within = limits;
    struct pollfd ready {fd, POLLIN, 0};
    for (;;) {
        int wait = -1;
        if (limits.deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*limits.deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX));
        }
        int n = ::poll(&ready, 1, wait);
        if (n == 0) within.deadline = std::chrono::steady_clock::now();  // no writer came in time
        if (n >= 0 || errno != EINTR) break;
    }
    return LargeFile::FromDescriptor(fd, path, within);
}

}  // namespace

OpenedInput OpenInput(const std::string &argument, const vs_text::hostkit::SpoolLimits &limits) {
    try {
        if (argument == "-")
            return OpenedCopy(LargeFile::FromDescriptor(STDIN_FILENO, kStandardInputName, limits),
                              kStandardInputName);
        // The file is opened before anything is asked of it and looked at
        // through its descriptor: a stat of the path first would cost as
        // much again as reading a small file.  The open does not block, so
        // that a pipe or device is looked at before it is read.
        int fd = ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) throw OpenFailure(argument, errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            int error = errno;
            ::close(fd);
            throw OpenFailure(argument, error);
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw ReadingError("cannot read " + Quote(argument) + ": " + ErrorText(EISDIR), argument, EISDIR);
        }
        if (!S_ISREG(st.st_mode)) return OpenedCopy(CopyOfStream(fd, argument, limits), argument);
        return OpenedInputOf(LargeFile::Adopt(fd, argument, static_cast<uint64_t>(st.st_size)));
    } catch (const FileError &e) {
        throw FileFailure("cannot open", e.path(), e);
    }
}

vs_text::hostkit::SpoolLimits CopyLimits(uint64_t maxSize, std::chrono::milliseconds timeout) {
    vs_text::hostkit::SpoolLimits limits;
    if (maxSize != 0) limits.keep = maxSize;
    limits.wholeMailbox = true;  // its messages are cut one by one
    if (timeout.count() > 0) limits.deadline = std::chrono::steady_clock::now() + timeout;
    return limits;
}

std::chrono::milliseconds TimeoutOf(double seconds) {
    return std::chrono::milliseconds(static_cast<int64_t>(std::llround(seconds * 1000)));
}

OpenedInput OpenedInputOf(std::shared_ptr<LargeFile> file) {
    std::string path = file->name();
    std::unique_ptr<FileIo> io = FileIo::Over(file);
    return {std::move(file), std::move(io), path, BaseName(path), false};
}

OpenedInput OpenedCopy(std::shared_ptr<LargeFile> copy, std::string displayName) {
    std::unique_ptr<FileIo> io = FileIo::Over(copy, /*withPartFiles=*/false);
    return {std::move(copy), std::move(io), std::move(displayName), "", true};
}

}  // namespace vs_text::reading
