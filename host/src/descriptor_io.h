/*
 * descriptor_io.h - reads and copies on descriptors shared by FileIo and
 * LargeFile: a pread that goes on after short reads, and the copy of a pipe
 * to an unnamed file so that the filter can seek in it.
 */
#ifndef VS_TEXT_HOSTKIT_DESCRIPTOR_IO_H
#define VS_TEXT_HOSTKIT_DESCRIPTOR_IO_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vs_text::hostkit {

// Reads count bytes at offset, going on after interrupted and short reads.
// Returns the number read (fewer only at the end of the file), or -1 with
// errno set when nothing could be read.
ssize_t PreadFully(int fd, void *buffer, size_t count, uint64_t offset);

// Copies everything source gives to an unnamed temporary file and returns
// its descriptor.  Throws FileError naming displayName on a failure, and
// with EFBIG once more than maxSize bytes came.
int Spool(int source, const std::string &displayName, uint64_t maxSize);

// strerror as a string.
std::string ErrorText(int error);

}  // namespace vs_text::hostkit

#endif
