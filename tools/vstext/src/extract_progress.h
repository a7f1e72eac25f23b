/*
 * extract_progress.h - what "vstext extract" says on standard error while it
 * runs (documents and bytes done, of the totals once they are known, the
 * rate and the time left, redrawn on one line at most five times a second)
 * and when it ends (one summary line).
 */
#ifndef VSTEXT_EXTRACT_PROGRESS_H
#define VSTEXT_EXTRACT_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "vs_text/reading/runner.h"

namespace vs_text::cli {

using vs_text::reading::RunCounts;

class ExtractProgress {
public:
    explicit ExtractProgress(bool show);

    // From the thread that counts the inputs, once it has.
    void setTotals(uint64_t documents, uint64_t bytes);
    // Redraws the line when shown and due.
    void update(const RunCounts &counts);
    // Clears the line and writes the summary.
    void finish(const RunCounts &counts, uint64_t skippedLinks, double seconds);

    // The texts, for the tests.
    std::string line(const RunCounts &counts, double seconds) const;
    static std::string Summary(const RunCounts &counts, uint64_t skippedLinks, double seconds);

private:
    using Clock = std::chrono::steady_clock;

    bool show_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
    mutable std::mutex lock_;  // the totals come from another thread
    uint64_t totalDocuments_ = 0;
    uint64_t totalBytes_ = 0;
    bool haveTotals_ = false;
    bool drawn_ = false;
};

// 1536 -> "1.5 KB", 3000000 -> "2.9 MB" (powers of 1024).
std::string HumanBytes(uint64_t bytes);

}  // namespace vs_text::cli

#endif
