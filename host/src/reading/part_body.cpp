/*
 * part_body.cpp - finding where a MIME part's body ends, and the streaming
 * quoted-printable decoder.
 *
 * The end is found by looking at every "-" that begins a line (memchr over
 * pieces of the source), so a binary body costs little more than one pass
 * of memchr; a line that begins with "--" is then compared with every
 * boundary, read afresh from the source, however far its white space runs.
 */
#include "vs_text/reading/part_body.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "vs_text/reading/error.h"

namespace vs_text::reading {

namespace {

constexpr size_t kPieceSize = 64 * 1024;

size_t ReadOrThrow(const vs_text::hostkit::ByteSource &source, uint64_t offset, char *buffer, size_t count) {
    ssize_t n = source.readAt(offset, buffer, count);
    if (n < 0) {
        int error = errno;
        throw ReadingError("cannot read " + Quote(source.name()) + ": " + vs_text::hostkit::ErrorText(error),
                           source.name(), error);
    }
    return static_cast<size_t>(n);
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// True when the line at `at` (which begins "--") is a delimiter line of
// boundary: "--boundary", maybe "--", then spaces and tabs to a line end
// or to end.
bool IsDelimiterOf(const vs_text::hostkit::ByteSource &source, uint64_t at, uint64_t end, const std::string &boundary) {
    const size_t head = 2 + boundary.size();
    if (end - at < head) return false;
    std::string bytes(head + 2, '\0');
    size_t got = ReadOrThrow(source, at, bytes.data(), static_cast<size_t>(std::min<uint64_t>(bytes.size(), end - at)));
    bytes.resize(got);
    if (bytes.size() < head || bytes.compare(2, boundary.size(), boundary) != 0) return false;
    uint64_t rest = at + head;
    if (bytes.size() >= head + 2 && bytes[head] == '-' && bytes[head + 1] == '-') rest += 2;
    // Then only white space up to the line end, however long it runs.
    char piece[256];
    while (rest < end) {
        size_t n = ReadOrThrow(source, rest, piece, static_cast<size_t>(std::min<uint64_t>(sizeof piece, end - rest)));
        if (n == 0) return true;
        for (size_t i = 0; i < n; ++i) {
            if (IsLineEnd(piece[i])) return true;
            if (piece[i] != ' ' && piece[i] != '\t') return false;
        }
        rest += n;
    }
    return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

uint64_t FindBodyEnd(const vs_text::hostkit::ByteSource &source, uint64_t start, uint64_t end,
                     const std::vector<std::string> &boundaries) {
    if (boundaries.empty() || end <= start) return end;
    std::unique_ptr<char[]> piece(new char[kPieceSize]);
    char before = '\n';           // the byte before the piece: the body starts a line
    char twoBefore = '\0';        // and the one before that
    uint64_t at = start;
    while (at < end) {
        const size_t n = ReadOrThrow(source, at, piece.get(), static_cast<size_t>(std::min<uint64_t>(kPieceSize, end - at)));
        if (n == 0) break;  // the source ended early (it shrank): the body ends there
        const char *p = piece.get();
        for (const char *dash = static_cast<const char *>(std::memchr(p, '-', n)); dash;
             dash = static_cast<const char *>(std::memchr(dash + 1, '-', n - static_cast<size_t>(dash + 1 - p)))) {
            const size_t i = static_cast<size_t>(dash - p);
            const char previous = i > 0 ? p[i - 1] : before;
            if (!IsLineEnd(previous)) continue;
            const uint64_t line = at + i;
            bool delimiter = false;
            for (const std::string &boundary : boundaries)
                if (IsDelimiterOf(source, line, end, boundary)) {
                    delimiter = true;
                    break;
                }
            if (!delimiter) continue;
            if (line == start) return start;  // the part is empty
            const char earlier = i > 1 ? p[i - 2] : i == 1 ? before : twoBefore;
            const bool crlf = previous == '\n' && line >= start + 2 && earlier == '\r';
            return line - (crlf ? 2 : 1);
        }
        twoBefore = n > 1 ? p[n - 2] : before;
        before = p[n - 1];
        at += n;
    }
    // No delimiter came: the line end at the end is still not the part's.
    if (at > start && before == '\n') return at >= start + 2 && twoBefore == '\r' ? at - 2 : at - 1;
    if (at > start && before == '\r') return at - 1;
    return at;
}

char *QuotedPrintableDecoder::text(char c, char *out) {
    if (c == '=') {
        state_ = State::Equals;
        return out;
    }
    *out++ = c;
    return out;
}

char *QuotedPrintableDecoder::put(std::string_view bytes, char *out) {
    for (char c : bytes) {
        switch (state_) {
        case State::Text:
            out = text(c, out);
            break;
        case State::Equals:
            state_ = State::Text;
            if (c == '\n') break;  // a soft line break
            if (c == '\r') {
                state_ = State::SkipToLineFeed;
            } else if (c == '=') {
                *out++ = '=';
            } else if (IsHexDigit(c)) {
                high_ = c;
                state_ = State::Hex;
            } else {
                *out++ = '=';
                out = text(c, out);
            }
            break;
        case State::Hex:
            state_ = State::Text;
            if (IsHexDigit(c)) {
                *out++ = static_cast<char>(HexValue(high_) << 4 | HexValue(c));
            } else {
                *out++ = '=';
                *out++ = high_;
                out = text(c, out);
            }
            break;
        case State::SkipToLineFeed:
            if (c == '\n') state_ = State::Text;
            break;
        }
    }
    return out;
}

char *QuotedPrintableDecoder::finish(char *out) {
    if (state_ == State::Hex) {
        *out++ = '=';
        *out++ = high_;
    }
    state_ = State::Text;
    return out;
}

}  // namespace vs_text::reading
