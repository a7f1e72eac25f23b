/*
 * fd_sink.h - a TextSink that writes to a file descriptor: standard output,
 * or the file given with -o.  It gathers small pieces into writes of
 * kBufferSize bytes, so that the text of many small files costs a system
 * call per MiB, not one per file; a piece of kDirectSize or more (a full
 * buffer of a TextCollector) goes out as it is when nothing is gathered.
 */
#ifndef VSTEXT_FD_SINK_H
#define VSTEXT_FD_SINK_H

#include <string>

#include "vs_text/hostkit/text_collector.h"

namespace vs_text::cli {

class FdSink : public vs_text::hostkit::TextSink {
public:
    static constexpr size_t kBufferSize = 1024 * 1024;
    static constexpr size_t kDirectSize = 64 * 1024;

    // Writes to standard output.
    FdSink();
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

    int fd_;
    bool owned_;
    std::string name_;
    int error_ = 0;
    std::string pending_;  // gathered, not yet written; at most kBufferSize bytes
};

}  // namespace vs_text::cli

#endif
