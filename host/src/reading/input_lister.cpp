/*
 * input_lister.cpp - arguments, manifests and the folder walk.
 */
#include "vs_text/reading/input_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "vs_text/reading/error.h"

namespace vs_text::reading {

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

// A name read from a folder.
struct Entry {
    std::string name;
    unsigned char type;  // the dirent's d_type (DT_UNKNOWN when the file system does not say)
    bool operator<(const Entry &other) const { return name < other.name; }
};

// What opening a folder entry found.
struct Probe {
    std::shared_ptr<vs_text::hostkit::LargeFile> file;  // null: not listed as a file, or it could not be
    struct stat st {};                                  //   opened (looked at again by name); its status,
    bool mailbox = false;                               //   and whether it begins like a mailbox
};

// Whether an open file is a mailbox; a file that cannot be read is left to
// its reader, which says why.
bool BeginsLikeMailbox(const vs_text::hostkit::LargeFile &file) {
    try {
        return IsMailbox(file);
    } catch (const ReadingError &) {
        return false;
    }
}

}  // namespace

// A folder being walked: its entries in order, and the files opened ahead
// of the listing.  Entries are taken (claimed) strictly in order, each
// once, either by the listing or by openAhead; an entry openAhead took
// waits in its slot until the listing reaches it.  claimed - listed <=
// kAhead, so a slot is free again when its next entry is taken.
struct InputLister::FolderEntries {
    struct Slot {
        std::atomic<int> done{0};  // 1 once probe holds what opening the entry found
        Probe probe;
    };

    std::string path;
    int fd = -1;                  // the folder: its files are opened relative to it
    std::vector<Entry> entries;   // sorted by name; not changed once shared
    std::atomic<size_t> claimed{0};  // entries below this were taken
    std::atomic<size_t> listed{0};   // entries below this were listed; the listing goes on here
    std::array<Slot, kAhead> slots;  // entry i's probe, from its taking by openAhead until it is listed

    ~FolderEntries() {
        if (fd >= 0) ::close(fd);
    }

    // Opens entry index when the folder lists it as a file.
    Probe open(size_t index) const {
        Probe probe;
        const Entry &entry = entries[index];
        if (entry.type != DT_REG) return probe;
        try {
            probe.file = vs_text::hostkit::LargeFile::OpenAt(fd, entry.name, Join(path, entry.name), false, &probe.st);
            probe.mailbox = BeginsLikeMailbox(*probe.file);
        } catch (const vs_text::hostkit::FileError &) {
            probe.file.reset();  // replaced since the folder was read, or not readable: looked at again by name
        }
        return probe;
    }
};

InputLister::InputLister(const ListingOptions &options)
    : options_(options), openFiles_(std::make_shared<std::atomic<unsigned>>(0)) {
    if (options_.manifest.empty()) {
        manifestDone_ = true;
    } else if (options_.manifest == "-") {
        manifest_ = stdin;
    } else {
        manifest_ = std::fopen(options_.manifest.c_str(), "rbe");
        if (!manifest_) {
            int error = errno;
            throw ReadingError("cannot open " + Quote(options_.manifest) + ": " + std::strerror(error), options_.manifest,
                               error);
        }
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
            if (std::ferror(manifest_)) {
                int error = errno;
                const std::string name = options_.manifest == "-" ? kStandardInputName : options_.manifest;
                throw ReadingError("cannot read " + Quote(name) + ": " + std::strerror(error), name, error);
            }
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
        addStandardInput();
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

// The next entry of a folder (index), as the listing meets it.  One the
// folder lists as a file is opened relative to the folder, once, here or
// ahead by openAhead: the open file goes on with its document.
void InputLister::addEntry(FolderEntries &folder, size_t index) {
    Probe probe;
    size_t expected = index;
    if (folder.claimed.compare_exchange_strong(expected, index + 1)) {
        probe = folder.open(index);
    } else {
        FolderEntries::Slot &slot = folder.slots[index % kAhead];
        slot.done.wait(0, std::memory_order_acquire);  // being opened ahead
        probe = std::move(slot.probe);
        slot.probe = Probe{};
        slot.done.store(0, std::memory_order_relaxed);
    }
    folder.listed.store(index + 1, std::memory_order_release);  // frees the slot for entry index + kAhead
    if (probe.file) {
        if (options_.excluded.count({probe.st.st_dev, probe.st.st_ino}) == 0)
            addProbedFile(std::move(probe.file), probe.st, probe.mailbox);
        return;
    }
    std::string path = Join(folder.path, folder.entries[index].name);
    struct stat st {};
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

bool InputLister::nextIsBeingOpened() const {
    if (!ready_.empty() || splitting_ || folders_.empty()) return false;
    const FolderEntries &top = *folders_.back().entries;
    const size_t index = top.listed.load(std::memory_order_relaxed);
    return index < top.claimed.load(std::memory_order_acquire) &&
           top.slots[index % kAhead].done.load(std::memory_order_acquire) == 0;
}

size_t InputLister::openAhead(size_t most) {
    std::shared_ptr<FolderEntries> folder;
    {
        std::lock_guard<std::mutex> hold(aheadLock_);
        folder = ahead_;
    }
    if (!folder) return 0;
    const size_t reach = std::min<size_t>(kAhead, options_.maxOpenFiles / 2);
    size_t taken = 0;
    while (taken < most) {
        size_t index = folder->claimed.load(std::memory_order_relaxed);
        if (index >= folder->entries.size() || index >= folder->listed.load(std::memory_order_acquire) + reach) break;
        if (!folder->claimed.compare_exchange_weak(index, index + 1, std::memory_order_acquire)) continue;
        FolderEntries::Slot &slot = folder->slots[index % kAhead];
        Probe probe;
        try {
            probe = folder->open(index);
        } catch (...) {
            probe = Probe{};  // the listing looks at it again by name and says what fails
        }
        slot.probe = std::move(probe);  // the listing waits for it: it must be given
        slot.done.store(1, std::memory_order_release);
        slot.done.notify_one();
        ++taken;
    }
    return taken;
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
    bool mailbox = BeginsLikeMailbox(*file);
    addProbedFile(std::move(file), st, mailbox);
}

void InputLister::addProbedFile(std::shared_ptr<vs_text::hostkit::LargeFile> file, const struct stat &st, bool mailbox) {
    if (!mailbox) {
        DocumentSource source = FileSource(file->name(), st);
        if (*openFiles_ < options_.maxOpenFiles) source.opened = std::make_shared<OpenedFile>(std::move(file), openFiles_);
        ready_.push_back(std::move(source));
        return;
    }
    std::string path = file->name();
    addDocumentsOf(path, std::make_shared<OpenedFile>(std::move(file), openFiles_));
}

// Standard input is copied to an unnamed file, which is read as any file
// is: one document, or a mailbox split into its messages.
void InputLister::addStandardInput() {
    if (options_.standardInputUnread) {
        DocumentSource counted;
        counted.path = "-";
        ready_.push_back(std::move(counted));
        return;
    }
    std::shared_ptr<vs_text::hostkit::LargeFile> copy;
    try {
        copy = vs_text::hostkit::LargeFile::FromDescriptor(STDIN_FILENO, kStandardInputName,
                                                          CopyLimits(options_.maxSize, options_.timeout));
    } catch (const vs_text::hostkit::FileError &e) {
        ready_.push_back(Unusable("-", e.what()));
        return;
    }
    addDocumentsOf("-", std::make_shared<OpenedFile>(copy, nullptr, /*copy=*/true));
}

// The messages of a mailbox, taken one at a time by next.
void InputLister::addDocumentsOf(const std::string &path, std::shared_ptr<OpenedFile> file) {
    try {
        splitting_ = std::make_unique<InputDocuments>(path, std::move(file));
    } catch (const ReadingError &e) {
        DocumentSource source;
        source.path = path;
        source.listingError = e.what();
        ready_.push_back(std::move(source));
    }
}

// The next message of the mailbox being split; false when it has no more.
bool InputLister::nextMessage(DocumentSource &source) {
    try {
        if (splitting_->next(source)) return true;
    } catch (const ReadingError &e) {
        source.listingError = e.what();
        splitting_.reset();
        return true;
    }
    splitting_.reset();
    return false;
}

void InputLister::enterFolder(const std::string &path, const struct stat &st) {
    std::pair<dev_t, ino_t> identity{st.st_dev, st.st_ino};
    for (const Folder &f : folders_)
        if (f.identity == identity) {
            ready_.push_back(Unusable(path, "a symbolic link leads back into " + Quote(f.entries->path)));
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
    auto folder = std::make_shared<FolderEntries>();
    folder->path = path;
    folder->fd = fd;
    errno = 0;
    while (struct dirent *e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") folder->entries.push_back({name, e->d_type});
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) {
        ready_.push_back(Unusable(path, std::strerror(error)));
        return;  // folder closes fd
    }
    std::sort(folder->entries.begin(), folder->entries.end());
    folders_.push_back({folder, identity});
    std::lock_guard<std::mutex> hold(aheadLock_);
    ahead_ = std::move(folder);
}

// The folder is closed once the threads opening ahead in it let it go too.
void InputLister::leaveFolder() {
    folders_.pop_back();
    std::lock_guard<std::mutex> hold(aheadLock_);
    ahead_ = folders_.empty() ? nullptr : folders_.back().entries;
}

bool InputLister::next(DocumentSource &source) {
    while (ready_.empty()) {
        if (splitting_) {
            if (nextMessage(source)) return true;
            continue;
        }
        if (!folders_.empty()) {
            std::shared_ptr<FolderEntries> top = folders_.back().entries;  // addEntry may push a folder
            size_t index = top->listed.load(std::memory_order_relaxed);
            if (index == top->entries.size()) {
                leaveFolder();
                continue;
            }
            addEntry(*top, index);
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

}  // namespace vs_text::reading
