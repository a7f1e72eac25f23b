/*
 * extract_progress.h - what "vstext extract" says on standard error while it
 * runs, and when it ends.
 *
 * While it runs, one line redrawn in place at most five times a second, and
 * only when its text changed: the documents of the input done (of their
 * total once a second listing has counted them), the attachments read as
 * documents apart, the failures, the bytes done, and from the second
 * second on the rates and the time left.  The line never reaches the
 * terminal's last column, so that it never wraps: what does not fit is left
 * out, the least useful first.  At the end the line is cleared and one
 * summary line written.
 *
 * Sizes are decimal everywhere (1 kB = 1000 bytes, 1 MB = 1000 kB), as the
 * summary gives them beside the exact byte count.
 */
#ifndef VSTEXT_EXTRACT_PROGRESS_H
#define VSTEXT_EXTRACT_PROGRESS_H

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "vs_text/reading/runner.h"

namespace vs_text::cli {

using vs_text::reading::RunCounts;

class ExtractProgress {
public:
    // Draws on fd when show is true; the summary is written in any case.
    explicit ExtractProgress(bool show, int fd = STDERR_FILENO);

    // From the thread that counts the inputs, once it has.
    void setTotals(uint64_t documents, uint64_t bytes);
    // Redraws the line when shown, due and changed.
    void update(const RunCounts &counts);
    // Clears the line, so that other messages can follow; the next update draws it again.
    void clear();
    // Clears the line and writes the summary.
    void finish(const RunCounts &counts, uint64_t skippedLinks, double seconds);

    // The line for a terminal of width columns, seconds into the run: at
    // most width - 1 characters.
    std::string line(const RunCounts &counts, double seconds, size_t width) const;
    // "vstext: 5 documents, 2 attachments, 0 failed, 1234 bytes (1.2 kB), 0.12 s" and a newline.
    static std::string Summary(const RunCounts &counts, uint64_t skippedLinks, double seconds);

private:
    using Clock = std::chrono::steady_clock;

    const bool show_;
    const int fd_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
    std::string drawn_;  // the text on the line now, empty when none
    mutable std::mutex lock_;  // the totals come from another thread
    uint64_t totalDocuments_ = 0;
    uint64_t totalBytes_ = 0;
    bool haveTotals_ = false;
};

// The columns of the terminal on fd: its window size, else $COLUMNS, else 80.
size_t TerminalWidth(int fd);

// 999 -> "999 B", 1500 -> "1.5 kB", 2345678 -> "2.3 MB" (powers of 1000).
std::string DecimalSize(uint64_t bytes);

}  // namespace vs_text::cli

#endif
