/*
 * extract_inputs.cpp - arguments, manifests and the folder walk.
 */
#include "extract_inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "messages.h"

namespace vs_text::cli {

namespace {

std::string Join(const std::string &folder, const std::string &name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

DocumentSource Unusable(const std::string &path, const std::string &cause) {
    DocumentSource source;
    source.path = path;
    source.listingError = "cannot read " + Quote(path) + ": " + cause;
    return source;
}

DocumentSource FileSource(const std::string &path, const struct stat &st) {
    DocumentSource source;
    source.path = path;
    source.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return source;
}

}  // namespace

InputLister::InputLister(const ListingOptions &options)
    : options_(options), openFiles_(std::make_shared<std::atomic<unsigned>>(0)) {
    if (options_.manifest.empty()) {
        manifestDone_ = true;
    } else if (options_.manifest == "-") {
        manifest_ = stdin;
    } else {
        manifest_ = std::fopen(options_.manifest.c_str(), "rbe");
        if (!manifest_) throw CommandError("cannot open " + Quote(options_.manifest) + ": " + std::strerror(errno));
    }
    struct stat st {};
    manifestMayWait_ = manifest_ && ::fstat(::fileno(manifest_), &st) == 0 && !S_ISREG(st.st_mode);
}

InputLister::~InputLister() {
    if (manifest_ && manifest_ != stdin) std::fclose(manifest_);
    while (!folders_.empty()) leaveFolder();
}

bool InputLister::nextArgument(std::string &argument) {
    if (nextArgument_ < options_.arguments.size()) {
        argument = options_.arguments[nextArgument_++];
        return true;
    }
    while (!manifestDone_) {
        argument.clear();
        int end = options_.nulSeparated ? '\0' : '\n';
        int c;
        while ((c = std::getc(manifest_)) != EOF && c != end) argument += static_cast<char>(c);
        if (c == EOF) {
            if (std::ferror(manifest_))
                throw CommandError("cannot read " + Quote(options_.manifest == "-" ? "standard input" : options_.manifest) +
                                   ": " + std::strerror(errno));
            manifestDone_ = true;
        }
        if (!options_.nulSeparated && !argument.empty() && argument.back() == '\r') argument.pop_back();
        if (!argument.empty()) return true;
    }
    return false;
}

// A name given on the command line or in the manifest: links are followed.
void InputLister::addArgument(const std::string &argument) {
    if (argument == "-") {
        DocumentSource source;
        source.path = "-";
        ready_.push_back(source);
        return;
    }
    struct stat st {};
    if (::stat(argument.c_str(), &st) != 0) {
        ready_.push_back(Unusable(argument, std::strerror(errno)));
        return;
    }
    if (S_ISDIR(st.st_mode)) enterFolder(argument, st);
    else if (S_ISREG(st.st_mode)) addFile(argument, st);
    else ready_.push_back(FileSource(argument, st));
}

// An entry met in a folder.  One the folder lists as a file is opened
// relative to the folder, once: the open file goes on with its document.
void InputLister::addEntry(int folderFd, const Entry &entry, const std::string &path) {
    struct stat st {};
    if (entry.type == DT_REG) {
        try {
            auto file = vs_text::hostkit::LargeFile::OpenAt(folderFd, entry.name, path, false, &st);
            if (options_.excluded.count({st.st_dev, st.st_ino}) == 0) addOpenFile(std::move(file), st);
            return;
        } catch (const vs_text::hostkit::FileError &) {
            // Replaced since the folder was read, or not readable: looked at again by name.
        }
    }
    if (::lstat(path.c_str(), &st) != 0) {
        ready_.push_back(Unusable(path, std::strerror(errno)));
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        if (!options_.follow) {
            ++skippedLinks_;
            return;
        }
        if (::stat(path.c_str(), &st) != 0) {
            ready_.push_back(Unusable(path, std::strerror(errno)));
            return;
        }
    }
    if (options_.excluded.count({st.st_dev, st.st_ino}) != 0) return;
    if (S_ISDIR(st.st_mode)) enterFolder(path, st);
    else if (S_ISREG(st.st_mode)) addFile(path, st);
    else ready_.push_back(Unusable(path, "not a regular file"));
}

// An ordinary file named by path.  A file that cannot be opened here is
// left to the reader, which reports why.
void InputLister::addFile(const std::string &path, const struct stat &st) {
    struct stat now {};
    try {
        addOpenFile(vs_text::hostkit::LargeFile::OpenAt(AT_FDCWD, path, path, true, &now), now);
    } catch (const vs_text::hostkit::FileError &) {
        ready_.push_back(FileSource(path, st));
    }
}

// An ordinary file, open: one document, or a mailbox to split.
void InputLister::addOpenFile(std::shared_ptr<vs_text::hostkit::LargeFile> file, const struct stat &st) {
    static constexpr size_t kHeadSize = 64;
    char head[kHeadSize];
    ssize_t got = file->readAt(0, head, sizeof head);
    if (got <= 0 || !vs_text::hostkit::BeginsLikeMailbox(std::string_view(head, static_cast<size_t>(got)))) {
        DocumentSource source = FileSource(file->name(), st);
        if (*openFiles_ < options_.maxOpenFiles) source.opened = std::make_shared<OpenedFile>(std::move(file), openFiles_);
        ready_.push_back(std::move(source));
        return;
    }
    auto read = [file](uint64_t offset, void *buffer, size_t count) {
        return file->readOrThrow(offset, buffer, count);
    };
    mailbox_ = std::make_unique<Mailbox>(
        Mailbox{file->name(), file, std::make_unique<vs_text::hostkit::MailboxSplitter>(read, file->size())});
}

// The next message of the mailbox being split; false when it has no more.
bool InputLister::nextMessage(DocumentSource &source) {
    vs_text::hostkit::MailboxMessage message;
    std::string path = mailbox_->path;
    try {
        if (mailbox_->splitter->next(message)) {
            source = DocumentSource{};
            source.path = path;
            source.message = true;
            source.offset = message.separator;
            source.start = message.start;
            source.length = message.end - message.start;
            source.size = message.end - message.separator;
            return true;
        }
    } catch (const vs_text::hostkit::FileError &e) {
        mailbox_.reset();
        source = Unusable(path, std::string("the mailbox could not be split: ") + e.what());
        source.message = true;
        source.offset = message.separator;
        return true;
    }
    mailbox_.reset();
    return false;
}

void InputLister::enterFolder(const std::string &path, const struct stat &st) {
    std::pair<dev_t, ino_t> identity{st.st_dev, st.st_ino};
    for (const Folder &f : folders_)
        if (f.identity == identity) {
            ready_.push_back(Unusable(path, "a symbolic link leads back into " + Quote(f.path)));
            return;
        }
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int listed = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        int error = errno;
        if (listed >= 0) ::close(listed);
        if (fd >= 0) ::close(fd);
        ready_.push_back(Unusable(path, std::strerror(error)));
        return;
    }
    Folder folder{path, {}, 0, identity, fd};
    errno = 0;
    while (struct dirent *e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") folder.entries.push_back({name, e->d_type});
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) {
        ::close(fd);
        ready_.push_back(Unusable(path, std::strerror(error)));
        return;
    }
    std::sort(folder.entries.begin(), folder.entries.end());
    folders_.push_back(std::move(folder));
}

void InputLister::leaveFolder() {
    ::close(folders_.back().fd);
    folders_.pop_back();
}

bool InputLister::next(DocumentSource &source) {
    while (ready_.empty()) {
        if (mailbox_) {
            if (nextMessage(source)) return true;
            continue;
        }
        if (!folders_.empty()) {
            Folder &top = folders_.back();
            if (top.next == top.entries.size()) {
                leaveFolder();
                continue;
            }
            Entry entry = top.entries[top.next++];
            addEntry(top.fd, entry, Join(top.path, entry.name));  // may push a folder: top is not used after this
            continue;
        }
        std::string argument;
        if (!nextArgument(argument)) return false;
        addArgument(argument);
    }
    source = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

}  // namespace vs_text::cli
