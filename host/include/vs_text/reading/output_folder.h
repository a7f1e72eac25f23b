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
 * is safe and otherwise uses attachment-N, names an unnamed part part-N
 * with the extension of its content type, and shortens a name longer than
 * a folder entry may be.
 */
#ifndef VS_TEXT_READING_OUTPUT_FOLDER_H
#define VS_TEXT_READING_OUTPUT_FOLDER_H

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vs_text::reading {

// The longest name of a folder entry on the usual file systems, in bytes.
inline constexpr size_t kMaxNameBytes = 255;

// The base name of a marker's name (after its last '/' or '\'), shortened
// to kMaxNameBytes; "part-N" and the extension of contentType when the
// marker has no name at all; "attachment-N" when the base name is empty,
// "." or "..", or holds a NUL, a control character or DEL.
std::string SafeAttachmentName(const std::string &markerName, unsigned index, std::string_view contentType = {});

// The extension of a file of this content type (parameters and case
// ignored): "application/pdf" -> ".pdf"; "" when the type is not known.
std::string ExtensionOfType(std::string_view contentType);

// The extension of a name: "a.tar.gz" -> ".gz"; "" when it has none, or
// when what follows its last dot is longer than 15 bytes or not ASCII
// letters and digits.
std::string ExtensionOf(std::string_view name);

// name cut to at most limit bytes, its extension kept and its stem ending
// on a whole UTF-8 character.
std::string ShortenedName(std::string_view name, size_t limit);

// photo.jpg, 2 -> photo-2.jpg; archive -> archive-2; .profile -> .profile-2;
// the stem is cut so that the name stays within kMaxNameBytes.
std::string NumberedName(const std::string &name, unsigned number);

// Makes the folder path and the folders above it that are missing; returns
// 0 or the errno value of the mkdir that failed.
int MakeFolders(const std::string &path);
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
    // Opens the folder, creating it and the folders above it when missing.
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
    // gets the next free -N suffix; a name the file system finds too long is
    // replaced by fallback when one is given.  Throws ReadingError.
    NewFile create(const std::string &name, const std::string &fallback = {});
    // Removes an entry made by create (a file left incomplete).
    void remove(const std::string &name);
    // Renames the entry from to name unless name exists, which is never
    // replaced; returns 0, EEXIST when name exists, or the errno value.
    int store(const std::string &from, const std::string &name);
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
    int store(const std::string &from, const std::string &name) { return folder_.store(from, name); }
    std::string pathOf(const std::string &name) const { return folder_.pathOf(name); }

private:
    std::mutex lock_;
    OutputFolder folder_;
};

}  // namespace vs_text::reading

#endif
