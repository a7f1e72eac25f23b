/*
 * extract_progress_test.cpp - the progress line of "vstext extract" and its
 * summary, as texts: what a terminal of a given width shows at a given
 * moment of a run (the pieces left out when it is narrow, never its last
 * column), the documents of the input counted apart from the attachments
 * read as documents, and decimal sizes.  How the line is redrawn on a
 * terminal is tested through the installed command under a pseudo-terminal.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "extract_progress.h"

namespace vs_text::cli {
namespace {

TEST(DecimalSize, PowersOfAThousandWithOneDecimal) {
    const struct {
        uint64_t bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 kB"},
        {1500, "1.5 kB"},
        {999949, "999.9 kB"},
        {999950, "1.0 MB"},  // not "1000.0 kB"
        {260502156, "260.5 MB"},
        {3400000000, "3.4 GB"},
        {UINT64_MAX, "18.4 EB"},
    };
    for (const auto &c : cases) EXPECT_EQ(DecimalSize(c.bytes), c.text) << c.bytes;
}

struct LineCase {
    const char *what;
    RunCounts counts;
    std::optional<std::pair<uint64_t, uint64_t>> totals;  // documents, bytes
    double seconds;
    size_t width;
    std::string line;
};

RunCounts Counts(uint64_t inputs, uint64_t attachments, uint64_t failed, uint64_t bytes, uint64_t skipped = 0) {
    RunCounts c;
    c.inputs = inputs;
    c.documents = inputs + attachments;
    c.failed = failed;
    c.bytes = bytes;
    c.skipped = skipped;
    return c;
}

TEST(ProgressLine, FitsTheWidthLeavingOutTheLeastUsefulFirst) {
    // 1234 of 30608 documents and 1.2 of 3.4 GB after 5 s: 247 documents and
    // 240 MB a second, 9.17 s left.
    const RunCounts midway = Counts(1234, 311, 2, 1200000000);
    const std::pair<uint64_t, uint64_t> totals{30608, 3400000000};
    const std::string full =
        "1234/30608 documents, 311 attachments, 2 failed, 1.2 of 3.4 GB, 247 docs/s, 240.0 MB/s, 0:09 left";
    const LineCase cases[] = {
        {"wide", midway, totals, 5, 200, full},
        {"one column more than the line", midway, totals, 5, 98, full},
        {"exactly as wide as the line", midway, totals, 5, 97,
         "1234/30608 documents, 311 attachments, 2 failed, 1.2 of 3.4 GB, 240.0 MB/s, 0:09 left"},
        {"80 columns", midway, totals, 5, 80,
         "1234/30608 documents, 311 attachments, 2 failed, 1.2 of 3.4 GB, 0:09 left"},
        {"60 columns", midway, totals, 5, 60, "1234/30608 documents, 311 attachments, 2 failed, 0:09 left"},
        {"narrower than the first piece", midway, totals, 5, 20, "1234/30608 document"},
        {"one column", midway, totals, 5, 1, ""},
        {"in the first second: no rates yet", midway, totals, 0.5, 200,
         "1234/30608 documents, 311 attachments, 2 failed, 1.2 of 3.4 GB"},
        {"before the totals are counted", Counts(3, 1, 0, 1500), std::nullopt, 0.5, 60,
         "3 documents, 1 attachment, 1.5 kB"},
        {"attachments never push the count past the total", Counts(30608, 3111, 0, 1000000), {{30608, 1000000}},
         2.3, 200, "30608/30608 documents, 3111 attachments, 1.0 of 1.0 MB, 13308 docs/s, 434.8 kB/s, 0:00 left"},
        {"resumed: the documents done before count as done", Counts(2, 0, 0, 6, 3), {{5, 16}}, 0.2, 60,
         "5/5 documents, 0 attachments, 6 of 16 B"},
        {"hours left, units apart", Counts(10, 0, 0, 1000000), {{1000, 1000000000}}, 10, 200,
         "10/1000 documents, 0 attachments, 1.0 MB of 1.0 GB, 1 docs/s, 100.0 kB/s, 2:46:30 left"},
        {"pipes have no size: the documents left tell the time", Counts(2, 0, 0, 0), {{4, 0}}, 2, 200,
         "2/4 documents, 0 attachments, 0 of 0 B, 1 docs/s, 0 B/s, 0:02 left"},
    };
    for (const LineCase &c : cases) {
        ExtractProgress progress(false);
        if (c.totals) progress.setTotals(c.totals->first, c.totals->second);
        EXPECT_EQ(progress.line(c.counts, c.seconds, c.width), c.line) << c.what;
    }
}

TEST(ProgressSummary, DocumentsAndAttachmentsApartAndExactBytesBesideDecimal) {
    const struct {
        RunCounts counts;
        uint64_t skippedLinks;
        double seconds;
        const char *summary;
    } cases[] = {
        {Counts(5, 0, 1, 16), 2, 0.123,
         "vstext: 5 documents, 0 attachments, 1 failed, 16 bytes, 0.12 s, 2 symbolic links not followed\n"},
        {[] {
             RunCounts c = Counts(1, 2, 0, 1, 4);
             c.limited = 1;
             return c;
         }(),
         1, 1.5,
         "vstext: 1 document, 2 attachments, 0 failed, 1 byte, 1.50 s, 1 cut short by a limit, 4 already done, "
         "1 symbolic link not followed\n"},
        {Counts(10000, 200, 0, 260502156), 0, 1.95,
         "vstext: 10000 documents, 200 attachments, 0 failed, 260502156 bytes (260.5 MB), 1.95 s\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(ExtractProgress::Summary(c.counts, c.skippedLinks, c.seconds), c.summary);
}

// Not a terminal: $COLUMNS when it is a width, else 80.
TEST(TerminalWidth, ColumnsOrEightyWhenNotATerminal) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const struct {
        const char *columns;  // nullptr: unset
        size_t width;
    } cases[] = {{nullptr, 80}, {"132", 132}, {"0", 80}, {"12x", 80}, {"", 80}};
    for (const auto &c : cases) {
        if (c.columns) ::setenv("COLUMNS", c.columns, 1);
        else ::unsetenv("COLUMNS");
        EXPECT_EQ(TerminalWidth(pipeEnds[1]), c.width) << (c.columns ? c.columns : "unset");
    }
    ::unsetenv("COLUMNS");
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace vs_text::cli
