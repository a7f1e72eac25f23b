/*
 * buffered_writer_test.cpp - the writer of vstext's text and records: every
 * write but the last ends on a page boundary of the output, pieces pointed
 * at are written or copied before they go away, nothing is lost or
 * reordered when the system writes less than asked or is interrupted, and a
 * failed write is kept and reported.  The writes go to a stand-in for
 * writev that records each call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "vs_text/hostkit/buffered_writer.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::BufferedWriter;

// What the stand-in does at each call, in turn; once the list is used up,
// every call writes all it is given.
enum class Answer { All, Half, OneByte, Interrupted, NoSpace };

struct Recorder {
    std::vector<Answer> answers;
    size_t calls = 0;
    std::string written;
    std::vector<size_t> sizes;  // of the calls that wrote something
};
Recorder *recorder = nullptr;

// A descriptor for the sink to hold; the stand-in never writes to it.
int NullOutput() {
    static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

ssize_t RecordingWritev(int, const iovec *pieces, int count) {
    Recorder &r = *recorder;
    const Answer answer = r.calls < r.answers.size() ? r.answers[r.calls] : Answer::All;
    ++r.calls;
    if (answer == Answer::Interrupted) {
        errno = EINTR;
        return -1;
    }
    if (answer == Answer::NoSpace) {
        errno = ENOSPC;
        return -1;
    }
    std::string all;
    for (int i = 0; i < count; ++i) all.append(static_cast<const char *>(pieces[i].iov_base), pieces[i].iov_len);
    if (answer == Answer::Half) all.resize(all.size() / 2);
    if (answer == Answer::OneByte) all.resize(1);
    r.written += all;
    r.sizes.push_back(all.size());
    return static_cast<ssize_t>(all.size());
}

// Pieces of the given sizes, each of its own letter, so that a piece out of
// place shows.
std::vector<std::string> Pieces(const std::vector<size_t> &sizes) {
    std::vector<std::string> pieces;
    for (size_t i = 0; i < sizes.size(); ++i) pieces.emplace_back(sizes[i], static_cast<char>('a' + i % 26));
    return pieces;
}

struct Written {
    std::string text;
    std::vector<size_t> sizes;
};

BufferedWriter::Options ToTheRecorder() {
    BufferedWriter::Options options;
    options.writev = RecordingWritev;
    return options;
}

Written WriteAll(const std::vector<std::string> &pieces, std::vector<Answer> answers = {}) {
    Recorder r;
    r.answers = std::move(answers);
    recorder = &r;
    BufferedWriter sink(NullOutput(), "test output", ToTheRecorder());
    for (const std::string &piece : pieces) EXPECT_TRUE(sink.write(piece));
    EXPECT_TRUE(sink.close());
    recorder = nullptr;
    return {r.written, r.sizes};
}

std::string Joined(const std::vector<std::string> &pieces) {
    std::string all;
    for (const std::string &piece : pieces) all += piece;
    return all;
}

constexpr size_t kFull = 64 * 1024 + 1;  // a collector's buffer as it is handed on

struct PageCase {
    const char *label;
    std::vector<size_t> pieces;
    std::vector<size_t> writes;
};

const PageCase kPageCases[] = {
    {"full buffers: each write ends on a page, the bytes beyond wait",
     {kFull, kFull, kFull + 2}, {65536, 65536, 65536, 5}},
    {"a small piece between full buffers is gathered with the bytes that wait",
     {kFull, 10, kFull + 2}, {65536, 65536, 14}},
    {"small pieces gather into writes of 1 MiB", std::vector<size_t>(300, 5000), {1048576, 451424}},
    {"a large piece after a gathered page or more is gathered too",
     {5000, kFull, 1048576}, {1048576, 70537}},
};

TEST(BufferedWriter, EveryWriteButTheLastEndsOnAPage) {
    for (const PageCase &c : kPageCases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string> pieces = Pieces(c.pieces);
        const Written out = WriteAll(pieces);
        EXPECT_TRUE(out.text == Joined(pieces)) << "the bytes written differ from the pieces";
        EXPECT_EQ(out.sizes, c.writes);
    }
}

TEST(BufferedWriter, ShortAndInterruptedWritesLoseNothing) {
    // The second write begins with the three bytes that waited: one byte of
    // them is taken, then the rest goes on from the second.
    const std::vector<std::string> pieces = Pieces({kFull + 2, kFull, 7, kFull, 3000});
    const Written out = WriteAll(pieces, {Answer::All, Answer::OneByte, Answer::Interrupted, Answer::Half,
                                          Answer::Half, Answer::Interrupted});
    EXPECT_TRUE(out.text == Joined(pieces));
}

TEST(BufferedWriter, AFailedWriteIsKeptAndReported) {
    Recorder r;
    r.answers = {Answer::All, Answer::NoSpace};
    recorder = &r;
    BufferedWriter sink(NullOutput(), "test output", ToTheRecorder());
    const std::vector<std::string> pieces = Pieces({kFull, kFull, kFull});
    EXPECT_TRUE(sink.write(pieces[0]));
    EXPECT_FALSE(sink.write(pieces[1]));
    EXPECT_FALSE(sink.write(pieces[2])) << "no write after a failure";
    EXPECT_FALSE(sink.refer(pieces[2]));
    EXPECT_EQ(sink.error(), ENOSPC);
    EXPECT_EQ(r.calls, 2u);
    EXPECT_FALSE(sink.close()) << "close did not report the failed write";
    EXPECT_EQ(sink.error(), ENOSPC);
    EXPECT_EQ(sink.name(), "test output");
    recorder = nullptr;
}

// Pieces pointed at are written, or copied when they do not reach a page
// boundary, by the release that comes before they go away: overwriting
// them afterwards changes nothing written.  A flush writes everything.
TEST(BufferedWriter, PointedPiecesAreWrittenOrCopiedBeforeTheyGoAway) {
    struct Case {
        const char *label;
        std::vector<size_t> pieces;  // each referred to, then released and overwritten
        std::vector<size_t> writes;
    } cases[] = {
        {"a piece under a page is copied; with the next it passes a page, which is written", {3000, 3000}, {4096, 1904}},
        {"what is held is written to its last page, the rest copied", {10000, 5000}, {8192, 4096, 2712}},
        {"small pieces are copied at once", {100, 2047, 9000}, {8192, 2955}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Recorder r;
        recorder = &r;
        BufferedWriter sink(NullOutput(), "test output", ToTheRecorder());
        std::vector<std::string> pieces = Pieces(c.pieces);
        const std::string expected = Joined(pieces);
        for (std::string &piece : pieces) {
            EXPECT_TRUE(sink.refer(piece));
            EXPECT_TRUE(sink.release());
            piece.assign(piece.size(), '#');  // gone
        }
        EXPECT_TRUE(sink.flush());
        EXPECT_TRUE(r.written == expected) << "the bytes written differ from the pieces";
        EXPECT_EQ(r.sizes, c.writes);
        EXPECT_TRUE(sink.close());
        recorder = nullptr;
    }
}

}  // namespace
}  // namespace hostkit_test
