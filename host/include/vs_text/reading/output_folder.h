/*
 * output_folder.h - the folders attachments and texts are written into, and
 * nothing outside them.
 *
 * The folder is opened once; every file is created relative to that
 * descriptor with O_CREAT | O_EXCL | O_NOFOLLOW, so a name can only make an
 * entry of that folder, an existing file or a symbolic link planted there is
 * never written through, and nothing is overwritten unless --force is given
 * (then the old entry, file or link, is removed first, never followed).
 * Names come from the input: SafeAttachmentName keeps only a base name that
 * is safe and otherwise uses attachment-N.
 */
#ifndef VS_TEXT_READING_OUTPUT_FOLDER_H
#define VS_TEXT_READING_OUTPUT_FOLDER_H

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vs_text::reading {

// The base name of a marker's name (after its last '/' or '\'), or
// "attachment-N" when that is empty, "." or "..", or holds a NUL, a control
// character or DEL.
std::string SafeAttachmentName(const std::string &markerName, unsigned index);

// photo.jpg, 2 -> photo-2.jpg; archive -> archive-2; .profile -> .profile-2.
std::string NumberedName(const std::string &name, unsigned number);

// The names given out in one folder, each once: a name already given gets
// the next free -N suffix.  Each wanted name remembers the last number it
// took, so that N files of one name cost N lookups, not N squared.
class NameBook {
public:
    std::string claim(const std::string &wanted);
    // The names looked up so far (each claim one at least).
    size_t lookups() const { return lookups_; }

private:
    bool taken(const std::string &name);

    std::unordered_set<std::string> given_;
    std::unordered_map<std::string, unsigned> lastNumber_;  // wanted name -> the last N tried for it
    size_t lookups_ = 0;
};

class OutputFolder {
public:
    // Opens the folder, creating it (one level) when it does not exist.
    // Throws ReadingError ("cannot write to 'DIR': ...").
    OutputFolder(const std::string &path, bool force);
    ~OutputFolder();
    OutputFolder(const OutputFolder &) = delete;
    OutputFolder &operator=(const OutputFolder &) = delete;

    struct NewFile {
        int fd;            // open for writing; the caller closes it
        std::string name;  // the entry made: the name, or it with -2, -3...
    };
    // Creates the file for one attachment.  A name already used in this run
    // gets the next free -N suffix.  Throws ReadingError.
    NewFile create(const std::string &name);
    // Removes an entry made by create (a file left incomplete).
    void remove(const std::string &name);
    // The entry as the user would type it: DIR/name.
    std::string pathOf(const std::string &name) const;

private:
    int openNew(const std::string &name);

    std::string path_;
    int fd_ = -1;
    bool force_;
    NameBook names_;
};

// A folder that several workers create entries in.  Entry names are made
// unique by their callers (they derive from document ids), so the lock only
// guards the folder's bookkeeping.
class SharedFolder {
public:
    // Opens or creates the folder; throws ReadingError.  Existing entries of
    // the same name are replaced (a resumed run writes them again), never
    // written through.
    explicit SharedFolder(const std::string &path) : folder_(path, /*force=*/true) {}
    OutputFolder::NewFile create(const std::string &name) {
        std::lock_guard<std::mutex> hold(lock_);
        return folder_.create(name);
    }
    void remove(const std::string &name) {
        std::lock_guard<std::mutex> hold(lock_);
        folder_.remove(name);
    }
    std::string pathOf(const std::string &name) const { return folder_.pathOf(name); }

private:
    std::mutex lock_;
    OutputFolder folder_;
};

}  // namespace vs_text::reading

#endif
