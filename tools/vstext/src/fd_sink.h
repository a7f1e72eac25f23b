/*
 * fd_sink.h - a TextSink that writes to a file descriptor: standard output,
 * or the file given with -o.
 */
#ifndef VSTEXT_FD_SINK_H
#define VSTEXT_FD_SINK_H

#include <string>

#include "vs_text/hostkit/text_collector.h"

namespace vstext_cli {

class FdSink : public vs_text::hostkit::TextSink {
public:
    // Writes to standard output.
    FdSink();
    // Creates or truncates the file; throws CommandError.
    explicit FdSink(const std::string &path);
    ~FdSink() override;
    FdSink(const FdSink &) = delete;
    FdSink &operator=(const FdSink &) = delete;

    bool write(std::string_view bytes) override;
    // Closes a file given with -o; throws CommandError when the data did not
    // all reach it.
    void close();
    const std::string &name() const { return name_; }
    // The errno of the first failed write, 0 when none failed.
    int error() const { return error_; }

private:
    int fd_;
    bool owned_;
    std::string name_;
    int error_ = 0;
};

}  // namespace vstext_cli

#endif
