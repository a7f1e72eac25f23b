/*
 * output_folder.cpp - safe names and safe creation of attachment files.
 */
#include "vs_text/reading/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vs_text/hostkit/descriptors.h"
#include "vs_text/reading/error.h"

namespace vs_text::reading {

namespace {

bool HasControlCharacter(const std::string &name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

std::string SafeAttachmentName(const std::string &markerName, unsigned index) {
    size_t cut = markerName.find_last_of("/\\");
    std::string base = cut == std::string::npos ? markerName : markerName.substr(cut + 1);
    if (base.empty() || base == "." || base == ".." || HasControlCharacter(base))
        return "attachment-" + std::to_string(index);
    return base;
}

std::string NumberedName(const std::string &name, unsigned number) {
    size_t dot = name.rfind('.');
    std::string suffix = "-" + std::to_string(number);
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool NameBook::taken(const std::string &name) {
    ++lookups_;
    return given_.count(name) != 0;
}

std::string NameBook::claim(const std::string &wanted) {
    std::string name = wanted;
    if (taken(name)) {
        // Numbers below the last one tried for this name are all taken.
        unsigned &n = lastNumber_.try_emplace(wanted, 1).first->second;
        do name = NumberedName(wanted, ++n);
        while (taken(name));
    }
    given_.insert(name);
    return name;
}

OutputFolder::OutputFolder(const std::string &path, bool force) : path_(path), force_(force) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT && ::mkdir(path.c_str(), 0777) == 0)
        fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        int error = errno;
        throw ReadingError("cannot write to " + Quote(path) + ": " + hostkit::ErrorText(error), path, error);
    }
}

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) ::close(fd_);
}

int OutputFolder::openNew(const std::string &name) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = ::openat(fd_, name.c_str(), kFlags, 0666);
    if (fd >= 0 || errno != EEXIST || !force_) return fd;
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (::unlinkat(fd_, name.c_str(), 0) != 0) return -1;
    return ::openat(fd_, name.c_str(), kFlags, 0666);
}

OutputFolder::NewFile OutputFolder::create(const std::string &wanted) {
    std::string name = names_.claim(wanted);
    int fd = openNew(name);
    if (fd >= 0) return {fd, name};
    int error = errno;
    if (error == EEXIST)
        throw ReadingError(Quote(pathOf(name)) + " already exists (use --force to overwrite it)", pathOf(name), error);
    throw ReadingError("cannot write to " + Quote(pathOf(name)) + ": " + hostkit::ErrorText(error), pathOf(name), error);
}

void OutputFolder::remove(const std::string &name) { ::unlinkat(fd_, name.c_str(), 0); }

std::string OutputFolder::pathOf(const std::string &name) const {
    if (path_.empty() || path_ == ".") return name;
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

}  // namespace vs_text::reading
