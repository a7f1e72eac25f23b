/*
 * file_window_test.cpp - FileWindow: reads, seeks and tells at both ends of
 * its range and past 4 GiB of its source, seeks that would leave the range
 * refused, failures of the source at every read (as errors and as short
 * reads), and the filter reading a range as if it were the whole file.
 */
#include "vs_text/hostkit/file_window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "test_folder.h"
#include "test_library.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/text_collector.h"

namespace hostkit_test {
namespace {

using namespace vs_text::hostkit;

// The byte at offset o of every synthetic source: no two neighbours alike,
// and offsets 4 GiB apart differ.
unsigned char ByteAt(uint64_t o) { return static_cast<unsigned char>((o * 7 + (o >> 8) + (o >> 32) * 13) & 0xFF); }

std::string Expected(uint64_t from, size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(ByteAt(from + i));
    return bytes;
}

// A source of any size that holds no memory: byte o is ByteAt(o).  Fails
// its failAtCall-th read (1-based) with EIO, or makes it short.
class SyntheticSource : public ByteSource {
public:
    explicit SyntheticSource(uint64_t size) : size_(size) {}
    ssize_t readAt(uint64_t offset, void *buffer, size_t count) const override {
        ++calls;
        if (calls == failAtCall && !shortRead) {
            errno = EIO;
            return -1;
        }
        if (offset >= size_) return 0;
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
        if (calls == failAtCall) n /= 2;
        auto *out = static_cast<unsigned char *>(buffer);
        for (size_t i = 0; i < n; ++i) out[i] = ByteAt(offset + i);
        return static_cast<ssize_t>(n);
    }
    uint64_t size() const override { return size_; }
    const std::string &name() const override { return name_; }

    mutable long calls = 0;
    long failAtCall = 0;
    bool shortRead = false;

private:
    uint64_t size_;
    std::string name_ = "synthetic";
};

// Reads to the end in pieces of count bytes, as the filter does; a failed
// read is retried once (the source's fault fires once).
std::string ReadAll(IoObject *io, uint32_t count = 2048, int *failures = nullptr) {
    std::string all;
    std::string piece(count, '\0');
    for (;;) {
        uint32_t got = 0;
        if (io->read(io, piece.data(), count, &got) != 0) {
            EXPECT_EQ(got, 0u) << "a failed read gives no bytes";
            if (failures) ++*failures;
            continue;
        }
        if (got == 0) return all;
        all.append(piece.data(), got);
    }
}

uint32_t Tell(IoObject *io) {
    uint32_t pos = 0xDEADBEEF;
    EXPECT_EQ(io->tell(io, &pos), 0);
    return pos;
}

constexpr uint64_t k4G = uint64_t{1} << 32;

TEST(FileWindow, ReadsItsRangeOnlyWithPositionsFromItsStart) {
    struct Case {
        uint64_t start, length;
    } cases[] = {
        {0, 10000},                                      // the head of the source
        {123457, 3 * FileWindow::kBufferSize + 99},      // several buffers, odd offsets
        {k4G - 700, 1500},                               // across 4 GiB of the source
        {9 * k4G + 5, 70000},                            // far past it
        {20 * k4G - 4096, 4096},                         // up to the source's very end
        {777, 0},                                        // an empty range
    };
    auto source = std::make_shared<SyntheticSource>(20 * k4G);
    for (const Case &c : cases) {
        FileWindow window(source, c.start, c.length);
        IoObject *io = window.io();
        EXPECT_EQ(Tell(io), 0u);
        EXPECT_EQ(ReadAll(io), Expected(c.start, c.length)) << c.start;
        EXPECT_EQ(Tell(io), c.length);
        EXPECT_EQ(window.sourceOffset(17), c.start + 17);
        EXPECT_LE(window.stats().sourceReads, c.length / FileWindow::kBufferSize + 1)
            << "one source read per buffer";
    }
}

TEST(FileWindow, SeeksInsideTheRangeAndRefusesEveryOtherPlace) {
    struct Case {
        uint16_t whence;
        uint32_t offset;
        int32_t status;
        uint32_t position;  // where the window stands afterwards (it starts at 100)
    } cases[] = {
        {0, 0, 0, 0},      {0, 999, 0, 999},  {0, 1000, 0, 1000}, {0, 1001, -1, 100}, {0, 0xFFFFFFFF, -1, 100},
        {1, 900, 0, 1000}, {1, 901, -1, 100}, {1, static_cast<uint32_t>(-100), 0, 0},
        {1, static_cast<uint32_t>(-101), -1, 100},
        {2, 0, 0, 1000},   {2, 1, 0, 999},    {2, 1000, 0, 0},    {2, 1001, -1, 100}, {3, 0, -1, 100},
    };
    auto source = std::make_shared<SyntheticSource>(6 * k4G);
    const uint64_t start = 5 * k4G - 500;  // the range crosses a 4 GiB boundary of the source
    for (const Case &c : cases) {
        FileWindow window(source, start, 1000);
        IoObject *io = window.io();
        ASSERT_EQ(io->seek(io, 0, 100), 0);
        const std::string where = std::to_string(c.whence) + " " + std::to_string(static_cast<int32_t>(c.offset));
        EXPECT_EQ(io->seek(io, c.whence, c.offset), c.status) << where;
        EXPECT_EQ(Tell(io), c.position) << where;
        EXPECT_EQ(window.stats().seeksRefused, c.status == 0 ? 0u : 1u) << where;
        // The next read starts where the window stands and stops at its end.
        char bytes[4];
        uint32_t got = 0;
        ASSERT_EQ(io->read(io, bytes, sizeof bytes, &got), 0) << where;
        EXPECT_EQ(std::string(bytes, got), Expected(start + c.position, std::min<uint32_t>(4, 1000 - c.position)))
            << where;
    }
}

TEST(FileWindow, ARangeOutsideTheSourceOrOver4GiBIsAnErrorNamingTheSource) {
    auto source = std::make_shared<SyntheticSource>(3 * k4G);
    struct Case {
        uint64_t start, length;
        int error;
    } cases[] = {
        {0, k4G, EFBIG},                 // one byte longer than a stream can be
        {0, k4G - 1, 0},                 // the longest window
        {2 * k4G + 1, k4G - 1, 0},       // ending at the source's end
        {2 * k4G + 2, k4G - 1, ERANGE},  // one byte past it
        {3 * k4G, 0, 0},                 // empty, at the very end
        {3 * k4G, 1, ERANGE},
        {3 * k4G + 1, 0, ERANGE},
        {UINT64_MAX, 2, ERANGE},         // start + length wraps around
    };
    for (const Case &c : cases) {
        try {
            FileWindow window(source, c.start, c.length);
            EXPECT_EQ(c.error, 0) << c.start << "+" << c.length << " opened";
            EXPECT_EQ(window.length(), c.length);
        } catch (const FileError &e) {
            EXPECT_EQ(e.error(), c.error) << c.start << "+" << c.length << ": " << e.what();
            EXPECT_EQ(e.path(), "synthetic");
        }
    }
}

TEST(FileWindow, AFailedSourceReadIsAStatusAndLosesNoByte) {
    const uint64_t start = k4G + 3;
    const uint64_t length = 2 * FileWindow::kBufferSize + 5000;
    const std::string expected = Expected(start, length);
    for (const bool shortRead : {false, true}) {
        for (long k = 1; k <= 4; ++k) {
            auto source = std::make_shared<SyntheticSource>(2 * k4G);
            source->failAtCall = k;
            source->shortRead = shortRead;
            FileWindow window(source, start, length);
            int failures = 0;
            const std::string where = "read " + std::to_string(k) + (shortRead ? " short" : " failed");
            EXPECT_EQ(ReadAll(window.io(), 2048, &failures), expected) << where;
            EXPECT_EQ(failures, k <= 3 && !shortRead ? 1 : 0) << where;
            EXPECT_EQ(Tell(window.io()), length) << where;
        }
    }
}

TEST(FileWindow, CallsTheFilterCannotMakeAreRefused) {
    auto source = std::make_shared<SyntheticSource>(100);
    FileWindow window(source, 10, 50);
    IoObject *io = window.io();
    char buffer[4];
    uint32_t got = 99;
    EXPECT_NE(io->read(io, buffer, 4, nullptr), 0);
    EXPECT_NE(io->read(io, nullptr, 4, &got), 0);
    EXPECT_NE(io->write(io, "x", 1, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_NE(io->tell(io, nullptr), 0);
    EXPECT_NE(io->getInfo(io, VW_IO_INFO_HAS_ALTERNATE, nullptr), 0) << "the filter then reads this object";
    IoObject *sibling = nullptr;
    SiblingSpec request{io, "part02.txt"};
    EXPECT_NE(io->open(&sibling, VW_IO_OPEN_SIBLING, &request, VW_IO_OPEN_FLAGS), 0) << "a range has no siblings";
    EXPECT_EQ(sibling, nullptr);
    EXPECT_EQ(io->close(io), 0);
    EXPECT_EQ(FileWindow::From(io), &window) << "the filter's close leaves the window to its host";
    EXPECT_EQ(FileWindow::From(nullptr), nullptr);
}

TEST(LargeFile, OpensAnyOrdinaryFileAndNamesTheCauseOfFailures) {
    TestFolder dir;
    WriteBytes(dir / "f", "0123456789");
    auto file = LargeFile::Open(dir / "f");
    EXPECT_EQ(file->size(), 10u);
    char bytes[8];
    EXPECT_EQ(file->readOrThrow(6, bytes, sizeof bytes), 4u);
    EXPECT_EQ(std::string(bytes, 4), "6789");
    for (const std::string &path : {dir / "missing", dir.path()}) {
        try {
            LargeFile::Open(path);
            ADD_FAILURE() << path << " opened";
        } catch (const FileError &e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_EQ(e.error(), path == dir.path() ? EISDIR : ENOENT);
        }
    }
}

// ---- the filter over a window ----

// The text of io's stream as an 8-bit file.
std::string Read(IoObject *io) {
    StringSink sink;
    TextCollector collector(&sink);
    Document doc(Library(), io, VW_TYPE_ANSI_8BIT, "", collector);
    collector.start(doc.charSet());
    doc.readToEnd();
    collector.finish();
    return sink.text;
}

const char kMessage[] =
    "first line of the range\r\n"
    "caf\xE9 au lait\r\n"
    "begin 644 x.bin\n#86)C\n`\nend\n"
    "last line";

TEST(FileWindow, TheFilterReadsARangeAsIfItWereTheWholeFile) {
    TestFolder dir;
    const std::string before = "BEFORE the range, never seen\n";
    const std::string after = "\nAFTER the range, never seen\n";
    WriteBytes(dir / "all", before + kMessage + after);
    WriteBytes(dir / "alone", kMessage);
    auto whole = LargeFile::Open(dir / "all");
    FileWindow window(whole, before.size(), sizeof kMessage - 1);
    auto alone = FileIo::Open(dir / "alone");
    const std::string inWindow = Read(window.io());
    EXPECT_EQ(inWindow, Read(alone->io()));
    EXPECT_EQ(inWindow, "first line of the range\ncafé au lait\n[attachment: x.bin]\nlast line");
}

TEST(FileWindow, TheFilterEndsCleanlyWhateverSourceReadFails) {
    const uint64_t length = 3 * FileWindow::kBufferSize;
    auto clean = std::make_shared<SyntheticSource>(k4G + 2 * length);
    FileWindow cleanWindow(clean, k4G, length);
    const std::string whole = Read(cleanWindow.io());
    const long calls = clean->calls;
    ASSERT_GE(calls, 3);
    for (const bool shortRead : {false, true}) {
        for (long k = 1; k <= calls + 1; ++k) {
            auto source = std::make_shared<SyntheticSource>(k4G + 2 * length);
            source->failAtCall = k;
            source->shortRead = shortRead;
            FileWindow window(source, k4G, length);
            const std::string text = Read(window.io());
            const std::string where = "read " + std::to_string(k) + (shortRead ? " short" : " failed");
            // A short source read is hidden by the window; a failed one
            // ends the filter's input where it happened.
            if (k > calls || shortRead) {
                EXPECT_EQ(text, whole) << where;
            }
            else EXPECT_EQ(text, whole.substr(0, text.size())) << where << ": not a prefix";
        }
    }
}

}  // namespace
}  // namespace hostkit_test
