/*
 * extract_progress.cpp - the progress line and the summary.
 */
#include "extract_progress.h"

#include <unistd.h>

#include <cstdio>

#include "vs_text/hostkit/file_io.h"

namespace vs_text::cli {

namespace {

// Rounds to the nearest whole second and treats a negative time as 0, so 59.6 gives "1:00" and
// 3725.4 gives "1:02:05".
std::string Duration(double seconds) {
    long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

void WriteError(const std::string &text) { vs_text::hostkit::WriteFully(STDERR_FILENO, text.data(), text.size()); }

}  // namespace

// Divides by 1024 until the value is below 1024 or the last unit is reached, so 2^50 bytes still
// prints in TB, as "1024.0 TB".
std::string HumanBytes(uint64_t bytes) {
    static const char *const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) value /= 1024, ++unit;
    char text[32];
    if (unit == 0) std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    else std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

ExtractProgress::ExtractProgress(bool show) : show_(show) {}

void ExtractProgress::setTotals(uint64_t documents, uint64_t bytes) {
    // Both totals and the flag change under one lock, so line never sees the flag set with only
    // one of them stored.
    std::lock_guard<std::mutex> hold(lock_);
    totalDocuments_ = documents;
    totalBytes_ = bytes;
    haveTotals_ = true;
}

// Takes lock_ itself, and the mutex is not recursive, so a caller must not already hold it.
std::string ExtractProgress::line(const RunCounts &c, double seconds) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::string out = std::to_string(c.documents);
    // Totals count input documents; attachments read as documents come on top.
    if (haveTotals_) out += "/" + std::to_string(totalDocuments_);
    out += " documents";
    if (c.failed) out += " (" + std::to_string(c.failed) + " failed)";
    out += ", " + HumanBytes(c.bytes);
    if (haveTotals_) out += " of " + HumanBytes(totalBytes_);
    if (seconds > 0) {
        char rate[64];
        std::snprintf(rate, sizeof rate, ", %.0f docs/s, %s/s", c.documents / seconds,
                      HumanBytes(static_cast<uint64_t>(c.bytes / seconds)).c_str());
        out += rate;
    }
    // The bytes left at the average rate so far: 100 of 400 bytes in 10 s gives 10 * 300 / 100,
    // "0:30 left". The checks prevent a division by zero and an unsigned subtraction that would
    // wrap once more bytes are done than were counted.
    if (haveTotals_ && c.bytes > 0 && totalBytes_ >= c.bytes)
        out += ", " + Duration(seconds * static_cast<double>(totalBytes_ - c.bytes) / static_cast<double>(c.bytes)) +
               " left";
    return out;
}

std::string ExtractProgress::Summary(const RunCounts &c, uint64_t skippedLinks, double seconds) {
    std::string out = "vstext: " + std::to_string(c.documents) + " documents, " + std::to_string(c.failed) +
                      " failed, " + std::to_string(c.bytes) + " bytes";
    char time[32];
    std::snprintf(time, sizeof time, ", %.2f s", seconds);
    out += time;
    if (c.limited) out += ", " + std::to_string(c.limited) + " cut short by a limit";
    if (c.skipped) out += ", " + std::to_string(c.skipped) + " already done";
    if (skippedLinks) out += ", " + std::to_string(skippedLinks) + " symbolic links not followed";
    return out + "\n";
}

// Reads and sets drawn_ and lastDrawn_ without lock_, so calls to update and finish must not
// overlap.
void ExtractProgress::update(const RunCounts &counts) {
    if (!show_) return;
    Clock::time_point now = Clock::now();
    // drawn_ lets the first call through, whatever lastDrawn_ holds.
    if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(200)) return;
    lastDrawn_ = now;
    drawn_ = true;
    // Returns to column one and erases the old line, so a shorter text leaves no remains.
    WriteError("\r\033[K" + line(counts, std::chrono::duration<double>(now - start_).count()));
}

// The summary is written even when the progress line is not shown.
void ExtractProgress::finish(const RunCounts &counts, uint64_t skippedLinks, double seconds) {
    if (drawn_) WriteError("\r\033[K");
    WriteError(Summary(counts, skippedLinks, seconds));
}

}  // namespace vs_text::cli
