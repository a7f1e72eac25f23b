/*
 * file_io.h - the IoObject the filter reads an ordinary file through.
 *
 * The filter refills its own buffer with reads of 2048 bytes and seeks
 * around line ends and lookaheads.  A FileIo serves those reads from a
 * window of its own (kWindowSize bytes, one pread per window), so reading a
 * file costs one system call per window, not one per filter read, and the
 * memory used does not depend on the size of the file.
 *
 * IoOpen type 9 (open a file beside this one, for the numbered part files of
 * a split attachment) takes its name from the filter, which derives it from
 * the host file's name; it is treated as outside input.  It opens only a plain
 * file that is an entry of the host file's own directory: a bare name opens
 * in that directory; a name with a directory part only when that part is
 * exactly the host file's own; never ".", "..", a symbolic link, a folder or
 * a device.  The directory is opened (by the host file's path) at the first
 * such request.  Every failure is a status, never an exception or a crash.
 */
#ifndef VS_TEXT_HOSTKIT_FILE_IO_H
#define VS_TEXT_HOSTKIT_FILE_IO_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vs_text/hostkit/descriptors.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

struct ReadBuffer;
class LargeFile;

// How the filter used an object; for tests and benchmarks.
struct FileIoStats {
    uint64_t readCalls = 0;    // IoRead calls from the filter
    uint64_t systemReads = 0;  // pread calls made to serve them
    uint64_t siblingOpens = 0; // IoOpen calls that opened a file
    uint64_t siblingRefusals = 0;
};

class FileIo {
public:
    // Small enough that the window, filled by the kernel's copy, stays in
    // the core's own cache beside the text path's tables and output buffer:
    // 100 MB of text read 8 to 16 % faster than through a 256 KiB window
    // (128 KiB was as slow as 256), for 1,600 preads instead of 400.
    static constexpr size_t kWindowSize = 64 * 1024;
    // The filter's positions are 32-bit: larger files cannot be read.
    static constexpr uint64_t kMaxSize = 0xFFFFFFFFu;

    // Opens an ordinary file.  Throws FileError (a folder, a device, a missing
    // or unreadable file, a file over kMaxSize).
    static std::unique_ptr<FileIo> Open(const std::string &path);
    // Opens an ordinary file of any size but serves only its first kMaxSize
    // bytes (size() says how many): for looking at the start of a larger
    // file, which is read through FileWindow objects.  Throws FileError.
    static std::unique_ptr<FileIo> OpenHead(const std::string &path);
    // Serves an open LargeFile's first kMaxSize bytes (all of a smaller
    // file) through the same descriptor, which stays open while either
    // lives: one open serves both the filter's stream and the host's
    // windows.  Part files are looked for beside the LargeFile's name, or
    // never (withPartFiles false: a copy of standard input or a pipe).
    static std::unique_ptr<FileIo> Over(std::shared_ptr<const LargeFile> file, bool withPartFiles = true);
    // Serves the bytes of an open descriptor (standard input, a pipe): an
    // ordinary file at offset 0 is read in place, anything else is first
    // copied to an unnamed temporary file, since the filter seeks.  Such an
    // object has no directory, so it opens no siblings.  Throws FileError.
    static std::unique_ptr<FileIo> FromDescriptor(int fd, const std::string &displayName);

    ~FileIo();
    FileIo(const FileIo &) = delete;
    FileIo &operator=(const FileIo &) = delete;

    // The object to hand to VwStreamOpen.  It stays owned by this FileIo;
    // the filter never closes it.
    IoObject *io() { return &record_.routines; }
    const std::string &path() const { return path_; }
    uint64_t size() const { return size_; }
    const FileIoStats &stats() const { return stats_; }

    // Reads bytes for the host's own use without moving the filter's position.
    // Returns the number read; throws FileError on a read error.  A file no
    // larger than the window is read once, into the window, and served from
    // it up to the size it had when opened; so a FileIo, like the filter's
    // stream, belongs to one thread.
    size_t readAt(uint64_t offset, void *buffer, size_t count) const;
    // True when the window holds the whole file at the size it had when
    // opened (a file no larger than the window, read in full): every read
    // is served from it, so the file cut shorter since cuts no text.
    bool holdsWholeFile() const;

    // The FileIo behind an IoObject of this kind, or null for any other object.
    static FileIo *From(IoObject *io);

private:
    struct Record {
        IoObject routines;  // first: the filter passes &routines back to us
        FileIo *owner;
    };
    friend struct FileIoRoutines;
    template <class> friend struct ReaderRoutines;

    FileIo(int fd, bool hasDirectory, std::string path, std::string dirPart, uint64_t size);
    static std::unique_ptr<FileIo> OpenUpTo(const std::string &path, bool headOnly);

    int32_t read(void *buffer, uint32_t count, uint32_t *got);
    int32_t seek(uint16_t whence, uint32_t offset);
    int32_t openSibling(IoObject **newOut, const SiblingSpec &spec);

    Record record_;
    int fd_;
    std::shared_ptr<const LargeFile> shared_;  // the owner of fd_ when it is a LargeFile's (Over); null: fd_ is ours
    bool hasDirectory_;    // false for a descriptor's bytes, which have no part files beside them
    int dirFd_ = -1;       // the host file's directory (O_PATH), opened at the first IoOpen; -1 until then
    std::string path_;     // as the host gave it
    std::string dirPart_;  // path_ up to and including its last '/', or empty
    uint64_t size_;
    uint64_t pos_ = 0;
    std::unique_ptr<ReadBuffer> window_;  // kWindowSize bytes
    bool ownedByFilter_ = false;  // opened through IoOpen: IoClose deletes it
    FileIoStats stats_;
};

}  // namespace vs_text::hostkit

#endif
