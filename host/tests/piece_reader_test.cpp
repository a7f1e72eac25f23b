/*
 * piece_reader_test.cpp - WriteTextInPieces against one sequential stream:
 * the same text byte for byte on files built so that the save-area check
 * must fail at a boundary (and on files where it must pass), on one thread
 * and on several; where pieces begin; and markers with whole-file offsets.
 */
#include "vs_text/hostkit/piece_reader.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include <memory>
#include <string>

#include "test_folder.h"
#include "test_library.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"

namespace hostkit_test {
namespace {

using namespace vs_text::hostkit;

// Numbered lines of windows-1252 text, about `size` bytes.
std::string Lines(size_t size, const std::string &tag = "line") {
    std::string text;
    for (unsigned n = 0; text.size() < size; ++n)
        text += tag + " " + std::to_string(n) + (n % 7 == 0 ? " caf\xE9" : "") + (n % 13 == 0 ? "\t\xC0 la" : "") + "\n";
    return text;
}

std::string Repeated(const std::string &unit, size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += unit;
    return bytes;
}

// The same lines in UTF-8.
std::string Utf8(const std::string &latin1) {
    std::string utf8;
    for (unsigned char c : latin1) {
        if (c < 0x80) utf8 += static_cast<char>(c);
        else utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return utf8;
}

class PieceReaderTest : public testing::Test {
protected:
    std::string Sequential(const std::string &bytes, int fileId) {
        WriteBytes(dir_ / "seq", bytes);
        auto file = FileIo::Open(dir_ / "seq");
        StringSink sink;
        TextCollector collector(&sink);
        Document doc(Library(), file->io(), fileId, "doc", collector);
        collector.start(doc.charSet());
        doc.readToEnd();
        collector.finish();
        return sink.text;
    }
    PieceResult Pieces(const std::string &bytes, int fileId, const PieceOptions &options, std::string *text) {
        WriteBytes(dir_ / "pieces", bytes);
        StringSink sink;
        PieceResult result = WriteTextInPieces(Library(), LargeFile::Open(dir_ / "pieces"), fileId, "doc", &sink, options);
        *text = sink.text;
        return result;
    }
    TestFolder dir_;
};

constexpr uint64_t kPiece = 4096;

const char kUuBlock[] = "begin 644 x.bin\n#86)C\n`\nend\n";

// A Shift-JIS line the scanner cuts at 1022 bytes right after a lead byte:
// the reader completes the pair with the byte after it.
std::string SplitPairLine() { return std::string(1021, 'a') + "\x82\xA0\n"; }

enum class Check { kPasses, kFails, kEither };

struct Case {
    const char *name;
    std::string bytes;
    int fileId;
    Check check;  // whether some piece must be read again in sequence
};

std::vector<Case> Cases() {
    const std::string head = "Subject: notes\nFrom: someone\n\n";
    const std::string body = Lines(6 * kPiece);
    std::vector<Case> cases = {
        {"plain text after a mail-like header", head + body, VW_TYPE_ANSI_8BIT, Check::kPasses},
        {"a log without any blank line", Lines(6 * kPiece, "log"), VW_TYPE_ANSI_8BIT, Check::kPasses},
        {"7-bit text", "\n" + Lines(6 * kPiece), VW_TYPE_ASCII_7BIT, Check::kPasses},
        {"UTF-8", "\n" + Utf8(Lines(3 * kPiece, "\xE9t\xE9")), VW_TYPE_UTF8, Check::kPasses},
        // A three-byte lead takes the two bytes after it, a line feed too:
        // every other boundary lies inside a character.
        {"malformed UTF-8 that swallows line feeds", Repeated("caf\xE9\nx\n", 3 * kPiece), VW_TYPE_UTF8, Check::kFails},
        {"UTF-16 is read in sequence", std::string("\xFF\xFE", 2) + std::string(4 * kPiece, '\0'), VW_TYPE_UNICODE,
         Check::kPasses},
    };
    // An encoded block whose lines run over the boundary near 2 * kPiece.
    std::string uu = head + Lines(2 * kPiece - 300);
    uu += "begin 644 x.bin\n";
    for (int i = 0; i < 20; ++i) uu += "M86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C\n";
    uu += "`\nend\n" + Lines(3 * kPiece, "after");
    cases.push_back({"an uuencoded block across a boundary", uu, VW_TYPE_ANSI_8BIT, Check::kFails});
    // A MIME part's headers across a boundary.
    std::string mime = head + Lines(2 * kPiece - 60);
    mime += "MIME-Version: 1.0\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\n";
    mime += "aGVsbG8gd29ybGQ=\n" + Lines(3 * kPiece, "after");
    cases.push_back({"a MIME header across a boundary", mime, VW_TYPE_ANSI_8BIT, Check::kFails});
    // A line of 5000 bytes cut at the size limit, over a boundary.
    std::string cut = head + Lines(2 * kPiece - 2000) + std::string(5000, 'x') + "\n" + Lines(3 * kPiece);
    cases.push_back({"a line cut at the size limit", cut, VW_TYPE_ANSI_8BIT, Check::kPasses});
    // A pair completed after the cut, its line's end just before a
    // boundary, and a block right after it.
    std::string pair = head + Lines(2 * kPiece - 1200);
    pair += std::string(2 * kPiece - 1000 - pair.size() - 1, 'b') + "\n";
    pair += SplitPairLine() + kUuBlock + Lines(3 * kPiece);
    cases.push_back({"a double-byte pair at a boundary", pair, VW_TYPE_SHIFT_JIS, Check::kEither});
    // A line feed and carriage return pair is one line end: no boundary in
    // it, so these pieces begin inside lines.
    cases.push_back({"line ends of LF CR only", head + Repeated("text\n\r", 6 * kPiece), VW_TYPE_ANSI_8BIT, Check::kFails});
    return cases;
}

TEST_F(PieceReaderTest, GivesTheSequentialTextByteForByte) {
    for (const Case &c : Cases()) {
        const std::string expected = Sequential(c.bytes, c.fileId);
        for (unsigned jobs : {1u, 4u}) {
            PieceOptions options;
            options.jobs = jobs;
            options.pieceSize = kPiece;
            options.windowStep = kPiece + 5;  // many windows even on one job
            std::string text;
            const PieceResult r = Pieces(c.bytes, c.fileId, options, &text);
            const std::string where = std::string(c.name) + ", jobs " + std::to_string(jobs);
            ASSERT_EQ(text, expected) << where;
            EXPECT_GE(r.stats.pieces, 2u) << where;
            if (jobs == 1 || c.fileId == VW_TYPE_UNICODE) {
                EXPECT_FALSE(r.stats.parallel) << where;
                continue;
            }
            EXPECT_TRUE(r.stats.parallel) << where;
            EXPECT_EQ(r.stats.accepted + r.stats.reread, r.stats.pieces - 1) << where;
            if (c.check == Check::kFails) {
                EXPECT_GE(r.stats.reread, 1u) << where << ": the check should have failed";
            }
            if (c.check == Check::kPasses) {
                EXPECT_EQ(r.stats.reread, 0u) << where << ": every piece should be accepted";
            }
        }
    }
}

TEST_F(PieceReaderTest, MarkersCarryTheirWindowsStart) {
    const std::string head = "Subject: notes\n\n";
    std::string bytes = head + Lines(3 * kPiece) + kUuBlock + Lines(2 * kPiece);
    const uint64_t blockAt = bytes.find("begin 644");
    PieceOptions options;
    options.jobs = 3;
    options.pieceSize = kPiece;
    std::string text;
    const PieceResult r = Pieces(bytes, VW_TYPE_ANSI_8BIT, options, &text);
    ASSERT_EQ(r.markers.size(), 1u);
    EXPECT_EQ(r.markers[0].marker.name, "x.bin");
    EXPECT_GT(r.markers[0].windowStart, 0u) << "the block lies in a later piece";
    EXPECT_EQ(r.markers[0].sourceOffset(), blockAt);
}

// Takes what it is given, noting the largest write, until a given write,
// which it refuses; it counts every write it is offered.
struct RecordingSink : TextSink {
    explicit RecordingSink(size_t refuseAt = SIZE_MAX) : refuseAt(refuseAt) {}
    bool write(std::string_view utf8) override {
        if (++offered > refuseAt) return false;
        largest = std::max(largest, utf8.size());
        text.append(utf8);
        return true;
    }
    size_t refuseAt;
    size_t offered = 0;
    size_t largest = 0;
    std::string text;
};

// Text read in order goes to the sink as it is read and text read ahead in
// blocks: neither a whole piece's nor a whole window's text is handed on,
// or held, at once.
TEST_F(PieceReaderTest, TextIsHandedOnInBoundedWrites) {
    constexpr size_t kLargestWrite = 256 * 1024;  // a block of text read ahead
    const std::string bytes = "Subject: notes\n\n" + Lines(3u << 20);
    const std::string expected = Sequential(bytes, VW_TYPE_ANSI_8BIT);
    WriteBytes(dir_ / "pieces", bytes);
    for (unsigned jobs : {1u, 4u}) {
        PieceOptions options;
        options.jobs = jobs;
        options.pieceSize = 1u << 20;
        options.windowStep = (1u << 20) + 5;
        RecordingSink sink;
        const PieceResult r = WriteTextInPieces(Library(), LargeFile::Open(dir_ / "pieces"), VW_TYPE_ANSI_8BIT, "doc",
                                                &sink, options);
        EXPECT_TRUE(r.complete) << "jobs " << jobs;
        EXPECT_EQ(sink.text, expected) << "jobs " << jobs;
        EXPECT_LE(sink.largest, kLargestWrite) << "jobs " << jobs;
    }
}

// A sink that fails ends the reading: nothing more is offered to it, and the
// result says the text is incomplete.
TEST_F(PieceReaderTest, AFailedSinkEndsTheReading) {
    const std::string bytes = Lines(24 * kPiece);
    const std::string expected = Sequential(bytes, VW_TYPE_ANSI_8BIT);
    WriteBytes(dir_ / "pieces", bytes);
    for (unsigned jobs : {1u, 4u}) {
        for (size_t refuseAt : {size_t(0), size_t(3)}) {
            PieceOptions options;
            options.jobs = jobs;
            options.pieceSize = kPiece;
            options.windowStep = kPiece + 5;
            RecordingSink sink(refuseAt);
            const PieceResult r = WriteTextInPieces(Library(), LargeFile::Open(dir_ / "pieces"), VW_TYPE_ANSI_8BIT,
                                                    "doc", &sink, options);
            const std::string where = "jobs " + std::to_string(jobs) + ", refused write " + std::to_string(refuseAt + 1);
            EXPECT_FALSE(r.complete) << where;
            EXPECT_EQ(sink.offered, refuseAt + 1) << where;
            EXPECT_EQ(sink.text, expected.substr(0, sink.text.size())) << where;
        }
    }
}

TEST(NextLineStart, IsJustAfterALineFeedThatNoCarriageReturnFollows) {
    struct Source : ByteSource {
        explicit Source(std::string b) : bytes(std::move(b)) {}
        ssize_t readAt(uint64_t offset, void *buffer, size_t count) const override {
            if (offset >= bytes.size()) return 0;
            size_t n = std::min<size_t>(count, bytes.size() - offset);
            std::memcpy(buffer, bytes.data() + offset, n);
            return static_cast<ssize_t>(n);
        }
        uint64_t size() const override { return bytes.size(); }
        const std::string &name() const override { return bytes; }
        std::string bytes;
    };
    const std::string tail(70000, 'z');  // more than one chunk without a line feed
    const Source source("ab\ncd\n\ref\r\ngh" + tail + "\nij");
    struct Case {
        uint64_t from, limit, start;
    } cases[] = {
        {0, 10, 0},         // the file's start is a line start
        {1, 10, 3},         {3, 10, 3},  // from itself when a line feed is just before it
        {4, 20, 11},        // not between LF and CR: after the CR LF instead
        {12, 100, 100},     // none before the limit
        {12, 80000, 13 + 70000 + 1},
        {70086, 90000, 90000},  // none before the end
    };
    for (const Case &c : cases) EXPECT_EQ(NextLineStart(source, c.from, c.limit), c.start) << c.from;
}

// taskset and container cpusets give a process fewer cores than the machine
// has; "one thread per core" must count those, not the machine's.
TEST(UsableCores, CountsTheAffinityMaskNotTheMachine) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    ASSERT_EQ(UsableCores(), cpus.size());
    // On a thread of its own, so the test's own mask is left as it was.
    for (size_t keep : {size_t(1), size_t(2)}) {
        if (keep > cpus.size()) continue;
        unsigned seen = 0;
        std::thread([&] {
            cpu_set_t fewer;
            CPU_ZERO(&fewer);
            for (size_t i = 0; i < keep; ++i) CPU_SET(cpus[i], &fewer);
            if (::sched_setaffinity(0, sizeof fewer, &fewer) == 0) seen = UsableCores();
        }).join();
        EXPECT_EQ(seen, keep);
    }
}

}  // namespace
}  // namespace hostkit_test
