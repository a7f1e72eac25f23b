/*
 * file_window.cpp - FileWindow: the IoObject routines over one range of a
 * ByteSource.
 *
 * State per window: its source, the range, the filter's position inside it
 * and one read buffer.  Positions the filter sees are window positions;
 * start_ + position is the offset in the source.  The position never leaves
 * [0, length_]: a seek that would is refused and changes nothing.
 */
#include "vs_text/hostkit/file_window.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "io_routines.h"
#include "read_buffer.h"

namespace vs_text::hostkit {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -1;

}  // namespace

// The routines of every FileWindow object: the shared five, and its own close and open.
struct FileWindowRoutines : ReaderRoutines<FileWindow> {

    // The host owns the window: the filter's close leaves it alone.
    static int32_t Close(IoObject *) { return kOk; }
    // Part files are named after a whole file; a range has no siblings.
    static int32_t Open(IoObject **, uint32_t, void *, uint32_t) { return kFailed; }
};

FileWindow::FileWindow(std::shared_ptr<const ByteSource> source, uint64_t start, uint64_t length)
    : source_(std::move(source)), start_(start), length_(length) {
    if (!source_) throw FileError("", EINVAL, "a window needs a source");
    if (length_ > kMaxLength)
        throw FileError(source_->name(), EFBIG, "too large: a stream reads at most 4 GiB");
    if (start_ > source_->size() || length_ > source_->size() - start_)
        throw FileError(source_->name(), ERANGE, "the range lies outside the file");
    // A message of a mailbox is often a few KB: its buffer need not be larger.
    buffer_ = std::make_unique<ReadBuffer>(static_cast<size_t>(std::min<uint64_t>(length_, kBufferSize)));
    record_.routines = {FileWindowRoutines::Close, FileWindowRoutines::Read, FileWindowRoutines::Write,
                        FileWindowRoutines::Seek,  FileWindowRoutines::Tell, FileWindowRoutines::GetInfo,
                        FileWindowRoutines::Open};
    record_.owner = this;
}

FileWindow *FileWindow::From(IoObject *io) {
    if (!io || io->read != FileWindowRoutines::Read) return nullptr;
    return FileWindowRoutines::Self(io);
}

FileWindow::~FileWindow() = default;

int32_t FileWindow::read(void *buffer, uint32_t count, uint32_t *got) {
    ++stats_.readCalls;
    int32_t status = buffer_->serve(pos_, length_, buffer, count, got, [this](uint64_t at, unsigned char *bytes, size_t want) {
        ++stats_.sourceReads;
        return source_->readAt(start_ + at, bytes, want);
    });
    assert(pos_ <= length_);
    return status;
}

int32_t FileWindow::seek(uint16_t whence, uint32_t offset) {
    const int64_t target = SeekTarget(whence, offset, pos_, length_);
    if (target < 0 || static_cast<uint64_t>(target) > length_) {
        ++stats_.seeksRefused;
        return kFailed;
    }
    pos_ = static_cast<uint64_t>(target);
    return kOk;
}

}  // namespace vs_text::hostkit
