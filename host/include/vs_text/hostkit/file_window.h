/*
 * file_window.h - the IoObject over a byte range of a file of any size.
 *
 * The filter's positions are 32 bits wide, so one stream reads at most
 * 4 GiB.  A file may be much larger: a mailbox of 40 GB, a log, a mainframe
 * dump.  A FileWindow shows the filter one range [start, start + length) of
 * such a file, with its positions counted from the range's start: position 0
 * is byte `start` of the file, the end of input is the end of the range, and
 * no seek leaves the range.  Every stream the filter sees is then under
 * 4 GiB while the file is not; a mailbox is read as one window per message,
 * a large plain file as one window per piece.
 *
 * Many windows can share one source (a LargeFile: one descriptor, read with
 * pread), each on its own thread; a window itself belongs to one thread.  A
 * window reads its range through a buffer of its own (kBufferSize bytes, or
 * the range's length when that is shorter; one source read per buffer), so
 * memory does not grow with the file.
 *
 * A window opens no files beside it (IoOpen is refused): the numbered part
 * files of a split attachment are named after a whole file, not a range.
 * Every failure is a status to the filter, never an exception or a crash.
 */
#ifndef VS_TEXT_HOSTKIT_FILE_WINDOW_H
#define VS_TEXT_HOSTKIT_FILE_WINDOW_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vs_text/hostkit/byte_source.h"
#include "vs_text/vs_text_api.h"

namespace vs_text::hostkit {

// How the filter used a window; for tests and benchmarks.
struct FileWindowStats {
    uint64_t readCalls = 0;      // IoRead calls from the filter
    uint64_t sourceReads = 0;    // ByteSource::readAt calls made to serve them
    uint64_t seeksRefused = 0;   // IoSeek calls that would have left the range
};

struct ReadBuffer;

class FileWindow {
public:
    // The longest range a window shows: the filter's positions are 32 bits.
    static constexpr uint64_t kMaxLength = 0xFFFFFFFFu;
    static constexpr size_t kBufferSize = 256 * 1024;

    // A window on [start, start + length) of source.  Throws FileError,
    // naming the source, when the range does not lie inside the source
    // (ERANGE) or is longer than kMaxLength (EFBIG).
    FileWindow(std::shared_ptr<const ByteSource> source, uint64_t start, uint64_t length);

    ~FileWindow();
    FileWindow(const FileWindow &) = delete;
    FileWindow &operator=(const FileWindow &) = delete;

    // The object to hand to VwStreamOpen.  It stays owned by this window; the
    // filter never closes it.
    IoObject *io() { return &record_.routines; }

    // Where the range starts in the source, and how long it is.
    uint64_t start() const { return start_; }
    uint64_t length() const { return length_; }

    // The offset in the whole source of a position the filter reported in
    // this window (an attachment's position, a piece's line end).
    uint64_t sourceOffset(uint64_t position) const { return start_ + position; }

    const ByteSource &source() const { return *source_; }
    const std::shared_ptr<const ByteSource> &sharedSource() const { return source_; }
    const FileWindowStats &stats() const { return stats_; }

    // The FileWindow behind an IoObject of this kind, or null for any other.
    static FileWindow *From(IoObject *io);

private:
    struct Record {
        IoObject routines;  // first: the filter passes &routines back to us
        FileWindow *owner;
    };
    friend struct FileWindowRoutines;
    template <class> friend struct ReaderRoutines;

    int32_t read(void *buffer, uint32_t count, uint32_t *got);
    int32_t seek(uint16_t whence, uint32_t offset);

    Record record_;
    std::shared_ptr<const ByteSource> source_;
    uint64_t start_;
    uint64_t length_;
    uint64_t pos_ = 0;  // the filter's position, from start_; never past length_
    std::unique_ptr<ReadBuffer> buffer_;  // kBufferSize bytes, positions of the window
    FileWindowStats stats_;
};

}  // namespace vs_text::hostkit

#endif
