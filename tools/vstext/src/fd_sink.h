/*
 * fd_sink.h - a TextSink that writes to a file descriptor: standard output,
 * or the file given with -o.  It gathers small pieces into writes of
 * kBufferSize bytes, so that the text of many small files costs a system
 * call per MiB, not one per file; a piece of kDirectSize or more (a full
 * buffer of a TextCollector) goes out as it is, with what was gathered
 * before it, when that is less than a page.
 *
 * Every write but the last ends on a page boundary of the output: the part
 * of a large piece beyond its last whole page waits, gathered, for the next.
 * A collector's buffer holds a few bytes more than 64 KiB (room for the
 * character that fills it), and writes of 65,537 bytes into a file cost the
 * file system a third more than writes of whole pages (each begins and ends
 * inside a page it has already begun).
 */
#ifndef VSTEXT_FD_SINK_H
#define VSTEXT_FD_SINK_H

#include <cstdint>
#include <string>

#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/text_collector.h"

namespace vs_text::cli {

class FdSink : public vs_text::hostkit::TextSink {
public:
    static constexpr size_t kBufferSize = 1024 * 1024;
    static constexpr size_t kDirectSize = 64 * 1024;
    static constexpr size_t kPageSize = 4096;

    // Writes to standard output.
    FdSink();
    // Writes to fd, which stays the caller's (it is not closed), through
    // writev; name is what errors call it.
    FdSink(int fd, std::string name, vs_text::hostkit::WritevFn writev);
    // Creates or truncates the file; throws CommandError.
    explicit FdSink(const std::string &path);
    // Writes what is still gathered (a failure then goes unreported).
    ~FdSink() override;
    FdSink(const FdSink &) = delete;
    FdSink &operator=(const FdSink &) = delete;

    // False once a write has failed.
    bool write(std::string_view bytes) override;
    // Writes what is gathered; false once a write has failed.
    bool flush();
    // Writes what is gathered and closes a file given with -o; throws
    // CommandError when the data did not all reach it.
    void close();
    const std::string &name() const { return name_; }
    // The errno of the first failed write, 0 when none failed.
    int error() const { return error_; }

private:
    bool writeOut(std::string_view bytes);
    // Writes first, then second, whole (retried on interruption and short
    // writes); false once a write has failed.
    bool writeOut(std::string_view first, std::string_view second);
    // Writes what is gathered and then bytes, up to the last page boundary
    // the two reach; the rest of bytes (under a page) is gathered.
    bool writeToPageEnd(std::string_view bytes);

    int fd_;
    bool owned_;
    vs_text::hostkit::WritevFn writev_;
    std::string name_;
    int error_ = 0;
    std::string pending_;  // gathered, not yet written; at most kBufferSize bytes
    uint64_t written_ = 0; // bytes written so far, to place the page boundaries
};

}  // namespace vs_text::cli

#endif
