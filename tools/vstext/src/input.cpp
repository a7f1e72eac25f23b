/*
 * input.cpp - opening FILE arguments.
 *
 * An ordinary file is read in place.  A pipe or a device named on the
 * command line (for instance a shell's process substitution) is read like
 * standard input.  A folder is an error.
 */
#include "input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "messages.h"

namespace vs_text::cli {

namespace {

using vs_text::hostkit::FileError;
using vs_text::hostkit::FileIo;

std::string BaseName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CommandError OpenFailure(const std::string &name, const std::string &cause) {
    return CommandError("cannot open " + Quote(name) + ": " + cause);
}

// The bytes of the pipe or device open without blocking at fd, which is
// closed.  A named pipe is read as a blocking open would read it, from its
// first writer on, whether that came before the open or comes later: a pipe
// opened before any writer shows no end (poll) until one has come and gone.
std::unique_ptr<FileIo> StreamOf(int fd, const std::string &path) {
    try {
        int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw OpenFailure(path, std::strerror(errno));
        struct pollfd ready {fd, POLLIN, 0};
        while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
        auto file = FileIo::FromDescriptor(fd, path);
        ::close(fd);
        return file;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace

InputFile OpenInput(const std::string &argument, bool anySize) {
    try {
        if (argument == "-")
            return {FileIo::FromDescriptor(STDIN_FILENO, "standard input"), "standard input", ""};
        // The file is opened before anything is asked of it and looked at
        // through its descriptor: a stat of the path first would cost as
        // much again as reading a small file.  The open does not block, so
        // that a pipe or device is looked at before it is read.
        int fd = ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) throw OpenFailure(argument, std::strerror(errno));
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            int error = errno;
            ::close(fd);
            throw OpenFailure(argument, std::strerror(error));
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw CommandError("cannot read " + Quote(argument) + ": " + std::strerror(EISDIR));
        }
        if (!S_ISREG(st.st_mode)) return {StreamOf(fd, argument), argument, ""};
        if (anySize)
            return OpenedInput(vs_text::hostkit::LargeFile::Adopt(fd, argument, static_cast<uint64_t>(st.st_size)));
        ::close(fd);
        return {FileIo::Open(argument), argument, BaseName(argument)};
    } catch (const FileError &e) {
        throw OpenFailure(e.path(), e.what());
    }
}

InputFile OpenedInput(std::shared_ptr<vs_text::hostkit::LargeFile> file) {
    const std::string path = file->name();
    return {FileIo::Over(file), path, BaseName(path), std::move(file)};
}

bool OverOneStream(const InputFile &input) {
    return input.whole && input.whole->size() > FileIo::kMaxSize;
}

}  // namespace vs_text::cli
