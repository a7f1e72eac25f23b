/*
 * input_lister.h - the documents of many inputs, in order: what "vstext
 * extract" and the Python module's iter_extract are given.
 *
 * Arguments are files, folders or "-" (standard input); a manifest gives
 * more of them, one a line or NUL-separated.  A folder is walked depth
 * first, its entries in byte order of their names, so the order of the
 * documents is the same on every run.  Symbolic links met inside a folder
 * are skipped (counted) unless links are followed; a followed link that
 * leads back into a folder being walked is a loop, reported as an error.
 * Anything met in a folder that is neither a file nor a folder (a FIFO, a
 * socket, a device) is an error document rather than read, since opening it
 * could block for ever.  Names given directly are opened as given (a pipe
 * named on the command line is read like standard input).  Standard input
 * is copied to an unnamed file when it is taken.
 *
 * A file or standard input that is a mailbox (IsMailbox) is split into its
 * messages as they are taken, one document each.
 *
 * The lister reads the manifest as the documents are taken, so a manifest
 * on standard input can be fed while the run goes on.
 */
#ifndef VS_TEXT_READING_INPUT_LISTER_H
#define VS_TEXT_READING_INPUT_LISTER_H

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vs_text/hostkit/byte_source.h"
#include "vs_text/hostkit/mailbox.h"
#include "vs_text/reading/document_reader.h"

namespace vs_text::reading {

struct ListingOptions {
    std::vector<std::string> arguments;  // files, folders, "-"
    std::string manifest;                // a file of more arguments, "-" for standard input, "" for none
    bool nulSeparated = false;           // the manifest's names end with NUL, not newline
    bool follow = false;                 // follow symbolic links inside folders
    // Entries (device, inode) never taken as documents nor walked into: the
    // run's own output file and folders.
    std::set<std::pair<dev_t, ino_t>> excluded;
    // Files the lister opened and passes on open with their documents, at
    // most this many at a time (beyond that a file is opened again by its
    // reader), so that the documents in flight cannot use up the process's
    // descriptors.
    unsigned maxOpenFiles = 256;
    // "-" is listed as one document of unknown size and standard input is
    // not read: for a second lister that only counts what the first reads.
    bool standardInputUnread = false;
    // How much of standard input is copied (--max-size, --timeout; 0: all).
    uint64_t maxSize = 0;
    std::chrono::milliseconds timeout{0};
};

class InputLister {
public:
    // Throws ReadingError when the manifest cannot be opened.
    explicit InputLister(const ListingOptions &options);
    ~InputLister();
    InputLister(const InputLister &) = delete;
    InputLister &operator=(const InputLister &) = delete;

    // The next document; false once there are no more.  Throws ReadingError
    // when the manifest cannot be read.
    bool next(DocumentSource &source);
    // Symbolic links skipped so far.
    uint64_t skippedLinks() const { return skippedLinks_; }
    // True when the documents come from standard input as they are taken.
    bool streaming() const { return manifest_ == stdin; }
    // True when the manifest is a pipe or a terminal, where the next name
    // may be a long time coming (a producer that waits for the records of
    // the names before): each listed document should be read at once.
    bool mayWait() const { return manifestMayWait_; }
    // True when the next document is standard input's, not yet copied: the
    // copy lasts as long as its producer writes, so what is listed before
    // it should be read first.
    bool nextIsStandardInput() const {
        return ready_.empty() && !splitting_ && folders_.empty() && nextArgument_ < options_.arguments.size() &&
               options_.arguments[nextArgument_] == "-";
    }

    // True when the next document is a folder's file that openAhead is
    // opening on another thread right now: taking it waits for that thread,
    // so a turn that has listed something had better end first.
    bool nextIsBeingOpened() const;

    // Opens up to most files of the folder being walked ahead of the
    // listing (at most kAhead beyond it, and no more than half of
    // maxOpenFiles), and reads their first bytes, which is most of what
    // listing a file costs; next then takes them as they are.  Safe to call
    // on any thread, also while another is in next.  Returns how many
    // entries it took.
    size_t openAhead(size_t most);

    static constexpr size_t kAhead = 128;

    struct FolderEntries;  // a folder's entries and the files opened ahead (extract_inputs.cpp)

private:
    struct Folder {
        std::shared_ptr<FolderEntries> entries;  // shared with the threads opening ahead
        std::pair<dev_t, ino_t> identity;
    };

    bool nextArgument(std::string &argument);
    bool nextMessage(DocumentSource &source);
    void addFile(const std::string &path, const struct stat &st);
    void addOpenFile(std::shared_ptr<vs_text::hostkit::LargeFile> file, const struct stat &st);
    void addArgument(const std::string &argument);
    void addEntry(FolderEntries &folder, size_t index);
    void addProbedFile(std::shared_ptr<vs_text::hostkit::LargeFile> file, const struct stat &st, bool mailbox);
    void addDocumentsOf(const std::string &path, std::shared_ptr<OpenedFile> file);
    void addStandardInput();
    void leaveFolder();
    void enterFolder(const std::string &path, const struct stat &st);

    ListingOptions options_;
    size_t nextArgument_ = 0;
    FILE *manifest_ = nullptr;
    bool manifestDone_ = false;
    bool manifestMayWait_ = false;
    std::vector<Folder> folders_;        // the walk's stack
    std::deque<DocumentSource> ready_;   // found, not yet taken
    std::unique_ptr<InputDocuments> splitting_;  // the input being split into its documents (a mailbox)
    uint64_t skippedLinks_ = 0;
    std::shared_ptr<std::atomic<unsigned>> openFiles_;  // of the sources passed on, the files still open
    std::mutex aheadLock_;                     // guards ahead_
    std::shared_ptr<FolderEntries> ahead_;     // the folder whose files openAhead opens: the walk's top
};

}  // namespace vs_text::reading

#endif
