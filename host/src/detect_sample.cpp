/*
 * detect_sample.cpp - finding the runs of a file that detection judges (see
 * detect_sample.h).  A byte-wise search for the next byte above 0x7F or
 * escape, eight bytes at a time where the text is plain ASCII; the run
 * around it; the windows of a large file.
 */
#include "detect_sample.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vs_text::hostkit::detail {

namespace {

constexpr size_t kContextBefore = 160;  // of the line before the first 8-bit byte

bool Marks(unsigned char b) { return b >= 0x80 || b == 0x1B; }
// No character of a double-byte set or of UTF-8 has such a byte after its first.
bool EndsCharacter(unsigned char b) { return b < 0x40; }

size_t NextMark(std::string_view text, size_t from) {
    size_t i = from;
    // Eight bytes at a time while none is above 0x7F (an escape is looked for
    // byte-wise in the word that has one).
    while (i + 8 <= text.size()) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const uint64_t escapes = (word ^ 0x1B1B1B1B1B1B1B1Bull);
        const bool anyEscape = ((escapes - 0x0101010101010101ull) & ~escapes & 0x8080808080808080ull) != 0;
        if ((word & 0x8080808080808080ull) != 0 || anyEscape) break;
        i += 8;
    }
    for (; i < text.size(); ++i)
        if (Marks(static_cast<unsigned char>(text[i]))) return i;
    return std::string_view::npos;
}

// Where the run around the mark at p starts: at its line's start, or after
// a byte that ends a character, at most kContextBefore bytes before p.
size_t RunStart(std::string_view text, size_t p, bool atLineStart) {
    const size_t earliest = p > kContextBefore ? p - kContextBefore : 0;
    size_t lineStart = text.rfind('\n', p == 0 ? 0 : p - 1);
    if (p > 0 && lineStart != std::string_view::npos && lineStart + 1 >= earliest) return lineStart + 1;
    if (earliest == 0 && atLineStart) return 0;
    for (size_t i = earliest; i < p; ++i)
        if (EndsCharacter(static_cast<unsigned char>(text[i]))) return i + 1;
    return p;  // a mark is the first byte of a character
}

// Where the run that starts at start ends: after its line end, or after the
// last byte that ends a character within kLongestRun bytes (or before the
// text's end, when more follows).
size_t RunEnd(std::string_view text, size_t start, bool endsFile) {
    const size_t limit = std::min(text.size(), start + kLongestRun);
    size_t lineEnd = text.find('\n', start);
    if (lineEnd != std::string_view::npos && lineEnd < limit) return lineEnd + 1;
    if (limit == text.size() && endsFile) return limit;
    for (size_t i = limit; i > start + 1; --i)
        if (EndsCharacter(static_cast<unsigned char>(text[i - 1]))) return i;
    return limit;
}

}  // namespace

bool AddRuns(std::string_view text, uint64_t at, bool atLineStart, bool endsFile, DetectionSample &sample,
             bool beyondHead) {
    size_t pos = 0;
    while (sample.runs.size() < kSampleSize) {
        size_t p = NextMark(text, pos);
        if (p == std::string_view::npos) return true;
        if (sample.firstAt == UINT64_MAX) sample.firstAt = at + p;
        size_t start = std::max(pos, RunStart(text, p, atLineStart));
        size_t end = std::max(RunEnd(text, start, endsFile), p + 1);
        std::string_view run = text.substr(start, std::min(end - start, kSampleSize - sample.runs.size()));
        sample.runs.append(run);
        if (beyondHead) sample.beyondHead.append(run);
        if (run.back() != '\n') {
            sample.runs += '\n';
            if (beyondHead) sample.beyondHead += '\n';
        }
        pos = end;
    }
    return false;
}

DetectionSample SampleFile(const FileIo &file, std::string_view head) {
    DetectionSample sample;
    const uint64_t size = file.size();
    if (!AddRuns(head, 0, true, head.size() >= size, sample, false) || head.size() >= size) return sample;
    // The room is not filled first: every byte looked at is read.
    std::unique_ptr<char[]> room = std::make_unique_for_overwrite<char[]>(std::max<size_t>(kWindowSize, 64 * 1024));
    auto scan = [&](uint64_t from, size_t want, bool lineStart) {
        size_t got = file.readAt(from, room.get(), want);
        return AddRuns(std::string_view(room.get(), got), from, lineStart, from + got >= size, sample, true);
    };
    // Read on after the head, a piece at a time.  A run that a piece's end
    // cuts ends after a byte that ends a character, and the next piece's
    // first run starts after one, so neither holds half a character.
    uint64_t at = head.size();
    const uint64_t sequentialEnd = std::min<uint64_t>(size, kSequentialScan);
    while (at < sequentialEnd) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(64 * 1024, sequentialEnd - at));
        if (!scan(at, want, false)) return sample;
        at += want;
    }
    if (size <= sequentialEnd) return sample;
    // Windows over the rest, the last ending at the file's end.
    const uint64_t span = size - sequentialEnd;
    for (size_t w = 1; w <= kWindows; ++w) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kWindowSize, span));
        const uint64_t from = sequentialEnd + (span - want) * w / kWindows;
        if (!scan(from, want, false)) return sample;
    }
    return sample;
}

}  // namespace vs_text::hostkit::detail
