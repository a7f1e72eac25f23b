/*
 * byte_runs_test.cpp - the run measures of the scanner and the UTF-8
 * reader: a stop byte at every place of buffers of every length around the
 * sixteen and sixty-four bytes they look at together, the copy of the run, and never a
 * read or a write beyond the buffers (each is allocated to its exact size,
 * so AddressSanitizer sees one), nor a run changed by the bytes past its
 * end that a copy with room may read.
 */
#include "charinput/byte_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using vs_text::CopyRunAbove;
using vs_text::CopyRunUntil;
using vs_text::RunOfAsciiGraphics;
using vs_text::RunOfZeros;

struct StopCase {
    const char *label;
    uint8_t fill;  // a byte inside the run
    uint8_t stop;  // a byte that ends it
    size_t (*run)(const uint8_t *, size_t);
};

// The measure of CopyRunAbove, checked to have copied the run to a buffer of
// exactly n bytes.
size_t AboveCr(const uint8_t *p, size_t n) {
    auto out = std::make_unique<uint8_t[]>(n);
    const size_t run = CopyRunAbove(p, n, 13, out.get());
    EXPECT_LE(run, n);
    EXPECT_EQ(std::memcmp(out.get(), p, run), 0) << "the run of " << run << " bytes copied";
    return run;
}

// The measure of CopyRunUntil '=', checked likewise, with no room past the
// n bytes and with fifteen bytes of it, filled with stale bytes past them,
// of the run's kind (which must not lengthen it) or '=' (nor end it).
size_t UntilEqualsWithRoom(const uint8_t *p, size_t n, size_t room, uint8_t stale) {
    auto bytes = std::make_unique<uint8_t[]>(room);
    std::memcpy(bytes.get(), p, n);
    std::memset(bytes.get() + n, stale, room - n);
    auto out = std::make_unique<uint8_t[]>(room);
    const size_t run = CopyRunUntil(bytes.get(), n, room, '=', out.get());
    EXPECT_LE(run, n);
    EXPECT_EQ(std::memcmp(out.get(), p, run), 0) << "the run of " << run << " bytes copied";
    return run;
}
size_t UntilEquals(const uint8_t *p, size_t n) { return UntilEqualsWithRoom(p, n, n, 0); }
size_t UntilEqualsBeforeText(const uint8_t *p, size_t n) { return UntilEqualsWithRoom(p, n, n + 15, 'a'); }
size_t UntilEqualsBeforeEquals(const uint8_t *p, size_t n) { return UntilEqualsWithRoom(p, n, n + 15, '='); }

const StopCase kStops[] = {
    {"above CR: a text byte, then LF", 'a', 10, AboveCr},
    {"above CR: a high byte, then CR", 0xE9, 13, AboveCr},
    {"above CR: the first byte above, then a zero", 14, 0, AboveCr},
    {"above CR: the last byte, then the highest below", 0xFF, 12, AboveCr},
    {"ASCII graphics: a space, then a tab", ' ', 9, RunOfAsciiGraphics},
    {"ASCII graphics: DEL, then a lead byte", 0x7F, 0x80, RunOfAsciiGraphics},
    {"ASCII graphics: a letter, then 0xFF", 'z', 0xFF, RunOfAsciiGraphics},
    {"ASCII graphics: a digit, then 0x1F", '7', 0x1F, RunOfAsciiGraphics},
    {"until '=': text, then '='", 'a', '=', UntilEquals},
    {"until '=': a high byte, then '='", 0xBD, '=', UntilEquals},
    {"until '=', text past the end: text, then '='", 'a', '=', UntilEqualsBeforeText},
    {"until '=', '=' past the end: text, then '='", 'a', '=', UntilEqualsBeforeEquals},
    {"zeros: then 1", 0, 1, RunOfZeros},
    {"zeros: then 0x80", 0, 0x80, RunOfZeros},
    {"zeros: then 0xFF", 0, 0xFF, RunOfZeros},
};

TEST(ByteRuns, EndAtTheFirstStopByteOrTheBufferEnd) {
    for (const StopCase &c : kStops) {
        SCOPED_TRACE(c.label);
        for (size_t n = 0; n <= 140; ++n) {
            auto whole = std::make_unique<uint8_t[]>(n);
            for (size_t i = 0; i < n; ++i) whole[i] = c.fill;
            EXPECT_EQ(c.run(whole.get(), n), n) << "no stop in " << n << " bytes";
            for (size_t at = 0; at < n; ++at) {
                auto bytes = std::make_unique<uint8_t[]>(n);
                for (size_t i = 0; i < n; ++i) bytes[i] = i < at ? c.fill : c.stop;
                EXPECT_EQ(c.run(bytes.get(), n), at) << "stop at " << at << " of " << n;
            }
        }
    }
}

}  // namespace
