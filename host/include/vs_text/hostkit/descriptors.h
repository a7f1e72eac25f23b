/*
 * descriptors.h - reads, writes and temporary files on file descriptors:
 * the loops every part of the kit and its hosts use, written once.
 *
 * A read or write here goes on after interrupted and short calls; a
 * failure is errno, or a FileError that names the file, its errno and the
 * cause.  Temporary files are unnamed: they disappear with their
 * descriptor, whatever ends the process.
 */
#ifndef VS_TEXT_HOSTKIT_DESCRIPTORS_H
#define VS_TEXT_HOSTKIT_DESCRIPTORS_H

#include <sys/types.h>
#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace vs_text::hostkit {

// A file that could not be opened, read or written: its name as given, the
// errno value (0 when the cause is ours, not the system's) and a message
// without the name.
class FileError : public std::runtime_error {
public:
    FileError(std::string path, int error, const std::string &cause)
        : std::runtime_error(cause), path_(std::move(path)), error_(error) {}
    const std::string &path() const { return path_; }
    int error() const { return error_; }

private:
    std::string path_;
    int error_;
};

// strerror as a string.
std::string ErrorText(int error);

// Reads count bytes at offset, going on after interrupted and short reads.
// Returns the number read (fewer only at the end of the file), or -1 with
// errno set when nothing could be read.
ssize_t PreadFully(int fd, void *buffer, size_t count, uint64_t offset);

// Writes all count bytes to fd, going on after interrupted and short writes;
// false, with errno set, on any other failure.
bool WriteFully(int fd, const char *data, size_t count);

// How whole writes are made: ::writev, or a test's stand-in.
using WritevFn = ssize_t (*)(int fd, const iovec *pieces, int count);
// Writes the count pieces whole and in order, with as few writev calls as it
// can (at most kWritevPieces pieces a call), going on after interrupted and
// short writes; false, with errno set (EIO for a write of nothing), on any
// other failure.  The pieces are used up: their bases and lengths change.
constexpr size_t kWritevPieces = 1024;  // IOV_MAX on Linux
bool WritevFully(int fd, iovec *pieces, size_t count, WritevFn writev = ::writev);

// Opens a new unnamed file for reading and writing in $TMPDIR (or /tmp),
// gone once its descriptor is closed.  -1 with errno set when it cannot.
int OpenUnnamedFile();

// How much of a stream a copy takes: a copy stops at keep bytes, or when
// the deadline passes while it waits for more, and says which (SpoolCut).
struct SpoolLimits {
    uint64_t keep = UINT64_MAX;  // bytes copied at most; the stream is not read past them
    std::optional<std::chrono::steady_clock::time_point> deadline;  // no wait for bytes goes past it
    // keep does not hold for a stream whose first line is a mailbox's
    // separator line: each of its messages is a document with a limit of
    // its own, and cutting the copy would lose the messages after it.
    bool wholeMailbox = false;
};

// Why a copy ended before its stream did.
enum class SpoolCut {
    None,      // the copy holds the whole stream
    Size,      // more came than SpoolLimits::keep
    Deadline,  // the deadline passed with the stream still open
};

// Copies what source gives, up to its end or the limits, to a new unnamed
// file and returns that file's descriptor (its offset at the end); cut says
// whether and why the copy stopped early.  Throws FileError naming
// displayName when a read or write fails.
int SpoolToUnnamedFile(int source, const std::string &displayName, const SpoolLimits &limits, SpoolCut &cut);

}  // namespace vs_text::hostkit

#endif
