/*
 * fd_sink_test.cpp - the sink that writes vstext's text: every write but the
 * last ends on a page boundary of the output, nothing is lost or reordered
 * when the system writes less than asked or is interrupted, and a failed
 * write is kept and reported.  The writes go to a stand-in for writev that
 * records each call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fd_sink.h"
#include "messages.h"

namespace vs_text::cli_test {
namespace {

using vs_text::cli::CommandError;
using vs_text::cli::FdSink;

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

Written WriteAll(const std::vector<std::string> &pieces, std::vector<Answer> answers = {}) {
    Recorder r;
    r.answers = std::move(answers);
    recorder = &r;
    FdSink sink(NullOutput(), "test output", RecordingWritev);
    for (const std::string &piece : pieces) EXPECT_TRUE(sink.write(piece));
    sink.close();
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

TEST(FdSink, EveryWriteButTheLastEndsOnAPage) {
    for (const PageCase &c : kPageCases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string> pieces = Pieces(c.pieces);
        const Written out = WriteAll(pieces);
        EXPECT_TRUE(out.text == Joined(pieces)) << "the bytes written differ from the pieces";
        EXPECT_EQ(out.sizes, c.writes);
    }
}

TEST(FdSink, ShortAndInterruptedWritesLoseNothing) {
    // The second write begins with the three bytes that waited: one byte of
    // them is taken, then the rest goes on from the second.
    const std::vector<std::string> pieces = Pieces({kFull + 2, kFull, 7, kFull, 3000});
    const Written out = WriteAll(pieces, {Answer::All, Answer::OneByte, Answer::Interrupted, Answer::Half,
                                          Answer::Half, Answer::Interrupted});
    EXPECT_TRUE(out.text == Joined(pieces));
}

TEST(FdSink, AFailedWriteIsKeptAndReportedWithTheName) {
    Recorder r;
    r.answers = {Answer::All, Answer::NoSpace};
    recorder = &r;
    FdSink sink(NullOutput(), "test output", RecordingWritev);
    const std::vector<std::string> pieces = Pieces({kFull, kFull, kFull});
    EXPECT_TRUE(sink.write(pieces[0]));
    EXPECT_FALSE(sink.write(pieces[1]));
    EXPECT_FALSE(sink.write(pieces[2])) << "no write after a failure";
    EXPECT_EQ(sink.error(), ENOSPC);
    EXPECT_EQ(r.calls, 2u);
    try {
        sink.close();
        ADD_FAILURE() << "close did not report the failed write";
    } catch (const CommandError &e) {
        EXPECT_STREQ(e.what(), ("cannot write 'test output': " + std::string(std::strerror(ENOSPC))).c_str());
    }
    recorder = nullptr;
}

}  // namespace
}  // namespace vs_text::cli_test
