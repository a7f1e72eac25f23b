/*
 * input.cpp - opening FILE arguments.
 *
 * An ordinary file is read in place.  A pipe or a device named on the
 * command line (for instance a shell's process substitution) is read like
 * standard input.  A folder is an error.
 */
#include "input.h"

#include <fcntl.h>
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

std::unique_ptr<FileIo> OpenStream(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw OpenFailure(path, std::strerror(errno));
    try {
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
        struct stat st {};
        if (::stat(argument.c_str(), &st) != 0) throw OpenFailure(argument, std::strerror(errno));
        if (S_ISDIR(st.st_mode))
            throw CommandError("cannot read " + Quote(argument) + ": " + std::strerror(EISDIR));
        if (!S_ISREG(st.st_mode)) return {OpenStream(argument), argument, ""};
        if (!anySize) return {FileIo::Open(argument), argument, BaseName(argument)};
        return OpenedInput(vs_text::hostkit::LargeFile::Open(argument));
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
