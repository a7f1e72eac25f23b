/*
 * extract_progress.cpp - the progress line and the summary.
 *
 * The line is made of pieces, each with a rank: the line takes them in
 * order of rank as long as they fit, and shows them in their own order.
 */
#include "extract_progress.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vs_text/hostkit/file_io.h"

namespace vs_text::cli {

namespace {

// Rates and the time left measured over less than this jump about.
constexpr double kSteadySeconds = 1.0;
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

// Rounds to the nearest whole second and treats a negative time as 0, so 59.6 gives "1:00" and
// 3725.4 gives "1:02:05".
std::string Duration(double seconds) {
    long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// "1 document", "2 documents".
std::string Counted(uint64_t count, const std::string &noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// DecimalSize's figure and unit apart: 1500 -> {"1.5", "kB"}.
std::pair<std::string, std::string> SizeParts(uint64_t bytes) {
    static const char *const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000) return {std::to_string(bytes), "B"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    // 999.96 kB would print as 1000.0 kB: it is 1.0 MB.
    while (value >= 999.95 && unit + 1 < std::size(kUnits)) value /= 1000, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return {text, kUnits[unit]};
}

// "1.2 of 3.4 GB", or "512.0 MB of 3.4 GB" when the units differ.
std::string SizeOf(uint64_t done, uint64_t total) {
    auto [doneFigure, doneUnit] = SizeParts(done);
    auto [totalFigure, totalUnit] = SizeParts(total);
    if (doneUnit == totalUnit) return doneFigure + " of " + totalFigure + " " + totalUnit;
    return doneFigure + " " + doneUnit + " of " + totalFigure + " " + totalUnit;
}

struct Piece {
    std::string text;
    int rank;  // 0 is kept longest
};

// The pieces of rank up to rank, in their order.
std::string Join(const std::vector<Piece> &pieces, int rank) {
    std::string out;
    for (const Piece &p : pieces)
        if (p.rank <= rank) out += (out.empty() ? "" : ", ") + p.text;
    return out;
}

// The pieces of the lowest ranks that fit in width - 1 columns, in their
// order: a piece shows only when all of lower rank do.  A first piece too
// long alone is cut.
std::string Fit(const std::vector<Piece> &pieces, size_t width) {
    const size_t room = width > 0 ? width - 1 : 0;
    int highest = 0;
    for (const Piece &p : pieces) highest = std::max(highest, p.rank);
    int kept = 0;
    while (kept < highest && Join(pieces, kept + 1).size() <= room) ++kept;
    return Join(pieces, kept).substr(0, room);
}

}  // namespace

std::string DecimalSize(uint64_t bytes) {
    auto [figure, unit] = SizeParts(bytes);
    return figure + " " + unit;
}

size_t TerminalWidth(int fd) {
    struct winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char *columns = std::getenv("COLUMNS")) {
        char *end = nullptr;
        long value = std::strtol(columns, &end, 10);
        if (end != columns && *end == '\0' && value > 0 && value < 100000) return static_cast<size_t>(value);
    }
    return 80;
}

ExtractProgress::ExtractProgress(bool show, int fd) : show_(show), fd_(fd) {}

void ExtractProgress::setTotals(uint64_t documents, uint64_t bytes) {
    // Both totals and the flag change under one lock, so line never sees the flag set with only
    // one of them stored.
    std::lock_guard<std::mutex> hold(lock_);
    totalDocuments_ = documents;
    totalBytes_ = bytes;
    haveTotals_ = true;
}

std::string ExtractProgress::line(const RunCounts &c, double seconds, size_t width) const {
    std::lock_guard<std::mutex> hold(lock_);
    // The documents already done by an earlier run are listed, and counted, too.
    const uint64_t done = c.inputs + c.skipped;
    const uint64_t total = std::max(totalDocuments_, done);
    const bool steady = seconds >= kSteadySeconds;
    std::vector<Piece> pieces;
    pieces.push_back({haveTotals_ ? std::to_string(done) + "/" + Counted(total, "document") : Counted(done, "document"), 0});
    pieces.push_back({Counted(c.documents - c.inputs, "attachment"), 1});
    if (c.failed) pieces.push_back({std::to_string(c.failed) + " failed", 2});
    pieces.push_back({haveTotals_ ? SizeOf(c.bytes, std::max(totalBytes_, c.bytes)) : DecimalSize(c.bytes), 4});
    if (steady) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f docs/s", static_cast<double>(c.inputs) / seconds);
        pieces.push_back({rate, 6});
        pieces.push_back({DecimalSize(static_cast<uint64_t>(static_cast<double>(c.bytes) / seconds)) + "/s", 5});
    }
    // The bytes left tell the time left best; without sizes (pipes), the documents left.
    double part = totalBytes_ > 0 ? static_cast<double>(c.bytes) / static_cast<double>(totalBytes_)
                  : total > 0     ? static_cast<double>(done) / static_cast<double>(total)
                                  : 0;
    if (steady && haveTotals_ && part > 0 && part <= 1)
        pieces.push_back({Duration(seconds * (1 - part) / part) + " left", 3});
    return Fit(pieces, width);
}

std::string ExtractProgress::Summary(const RunCounts &c, uint64_t skippedLinks, double seconds) {
    std::string out = "vstext: " + Counted(c.inputs, "document") + ", " +
                      Counted(c.documents - c.inputs, "attachment") + ", " + std::to_string(c.failed) + " failed, " +
                      Counted(c.bytes, "byte");
    if (c.bytes >= 1000) out += " (" + DecimalSize(c.bytes) + ")";
    char time[32];
    std::snprintf(time, sizeof time, ", %.2f s", seconds);
    out += time;
    if (c.limited) out += ", " + std::to_string(c.limited) + " cut short by a limit";
    if (c.unsaved) out += ", " + Counted(c.unsaved, "attachment") + " not saved";
    if (c.binary) out += ", " + std::to_string(c.binary) + " binary, not read";
    if (c.skipped) out += ", " + std::to_string(c.skipped) + " already done";
    if (skippedLinks) out += ", " + Counted(skippedLinks, "symbolic link") + " not followed";
    return out + "\n";
}

void ExtractProgress::update(const RunCounts &counts) {
    if (!show_) return;
    Clock::time_point now = Clock::now();
    if (!drawn_.empty() && now - lastDrawn_ < kRedrawEvery) return;
    std::string text = line(counts, std::chrono::duration<double>(now - start_).count(), TerminalWidth(fd_));
    if (text == drawn_) return;
    lastDrawn_ = now;
    drawn_ = text;
    // Drawn over the line before, then what is left of that cleared.
    std::string redraw = "\r" + text + "\033[K";
    vs_text::hostkit::WriteFully(fd_, redraw.data(), redraw.size());
}

void ExtractProgress::clear() {
    if (drawn_.empty()) return;
    vs_text::hostkit::WriteFully(fd_, "\r\033[K", 4);
    drawn_.clear();
}

void ExtractProgress::finish(const RunCounts &counts, uint64_t skippedLinks, double seconds) {
    std::string out = (drawn_.empty() ? "" : "\r\033[K") + Summary(counts, skippedLinks, seconds);
    vs_text::hostkit::WriteFully(fd_, out.data(), out.size());
}

}  // namespace vs_text::cli
