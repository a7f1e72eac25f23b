/*
 * buffered_writer.h - a TextSink that writes to a file descriptor in few,
 * large, page-aligned writes: the text vstext writes, and the records of
 * vstext extract.
 *
 * Pieces are either copied into the writer's buffer (write), or, when they
 * stay valid until the next release() or flush() (the prepared lines of
 * records handed over together), only pointed at (refer); a write puts out
 * what is held with as few writev calls as it can.  A piece of kDirectSize
 * or more given to write() while less than a page is gathered goes out at
 * once, with what was gathered, not copied.
 *
 * Every write but the last ends on a page boundary of the output: the few
 * bytes beyond the last whole page wait, copied, for the next write.
 * Writes of 65,537 bytes (a collector's buffer and the character that
 * filled it) into a file cost the file system a third more than writes of
 * whole pages.  flush() writes everything, for a reader that must see it
 * now (a pipe to a program that waits for each record).
 *
 * For a file the writer's owner opened for the run, the file's blocks can
 * be reserved ahead of the writes (fallocate, keeping the size), kReserveStep
 * at a time: the file system's page by page reservation is a third of the
 * time of a write.  close() gives back what was reserved and not used.
 */
#ifndef VS_TEXT_HOSTKIT_BUFFERED_WRITER_H
#define VS_TEXT_HOSTKIT_BUFFERED_WRITER_H

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vs_text/hostkit/descriptors.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::hostkit {

class BufferedWriter final : public TextSink {
public:
    static constexpr size_t kBufferSize = 1024 * 1024;          // copied bytes held at most
    static constexpr size_t kHeldBytes = 8 * 1024 * 1024;       // bytes held at most before a write
    static constexpr size_t kDirectSize = 64 * 1024;            // write() pieces put out as they are
    static constexpr size_t kCopyBelow = 2048;                  // refer() pieces smaller than this are copied
    static constexpr size_t kPageSize = 4096;
    static constexpr uint64_t kReserveStep = 16 * 1024 * 1024;  // blocks reserved ahead at a time

    struct Options {
        bool owned = false;             // close() closes the descriptor
        bool reserve = false;           // an ordinary file of the run's own: reserve its blocks ahead
        WritevFn writev = ::writev;     // how writes are made (a test's stand-in)
    };

    // Writes to fd; name is what errors call it.
    BufferedWriter(int fd, std::string name, Options options);
    // Writes to standard output.
    BufferedWriter();
    // Writes what is still held (a failure then goes unreported) and closes
    // an owned descriptor.
    ~BufferedWriter() override;
    BufferedWriter(const BufferedWriter &) = delete;
    BufferedWriter &operator=(const BufferedWriter &) = delete;

    // Copies a piece (one of kDirectSize or more may go out at once); false
    // once a write has failed.
    bool write(std::string_view bytes) override;
    // Points at a piece that stays valid until the next release() or
    // flush(); false once a write has failed.
    bool refer(std::string_view bytes);
    // Puts out what is held when some of it is only pointed at, before the
    // pieces pointed at go away (a page's tail of them is copied).
    bool release();
    // Writes everything held.
    bool flush();
    // Flushes, gives back blocks reserved past the end, closes an owned
    // descriptor; false when any data was lost (error() says why).
    bool close();

    const std::string &name() const { return name_; }
    // The errno of the first failed write, 0 when none failed.
    int error() const { return error_; }

private:
    // Writes what is held, up to the last page boundary it reaches
    // (everything with whole); the bytes beyond it are kept, copied.
    bool writeHeld(bool whole);
    void copy(std::string_view bytes);
    void hold(const char *data, size_t size);
    void reserve(uint64_t need);

    int fd_;
    std::string name_;
    Options options_;
    std::unique_ptr<char[]> buffer_;  // kBufferSize bytes: the copied pieces, [0, used_); pieces_ may point into it
    size_t used_ = 0;
    std::vector<iovec> pieces_;  // what the next write puts out, in order
    size_t held_ = 0;            // their bytes
    bool pointedAt_ = false;     // some of them are not in buffer_
    uint64_t offset_ = 0;        // where the next write goes in the output (for page boundaries)
    bool reserving_ = false;     // blocks are reserved ahead of the writes (until that fails)
    uint64_t reservedTo_ = 0;    //   as far as this
    int error_ = 0;
    bool closed_ = false;
};

}  // namespace vs_text::hostkit

#endif
