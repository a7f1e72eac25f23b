/*
 * file_io_test.cpp - FileIo: reads served from its window, seek and tell,
 * failures as statuses, opening errors, standard input spooling, and the
 * rules of IoOpen type 9 for the files beside the host file; whole writes
 * of many pieces through short and interrupted writes.
 */
#include "vs_text/hostkit/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "test_folder.h"
#include "vs_text/hostkit/file_window.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::FileError;
using vs_text::hostkit::FileIo;
using vs_text::hostkit::LargeFile;

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Reads the object to its end in pieces of `count` bytes, as the filter does.
std::string ReadAll(IoObject *io, uint32_t count = 2048) {
    std::string all;
    std::string piece(count, '\0');
    for (;;) {
        uint32_t got = 0;
        EXPECT_EQ(io->read(io, piece.data(), count, &got), 0);
        if (got == 0) return all;
        all.append(piece.data(), got);
    }
}

TEST(FileIo, ServesTheFiltersSmallReadsFromItsWindow) {
    TestFolder dir;
    std::string bytes = Pattern(3 * FileIo::kWindowSize + 1234);
    WriteBytes(dir / "big.bin", bytes);
    auto file = FileIo::Open(dir / "big.bin");
    EXPECT_EQ(file->size(), bytes.size());
    EXPECT_EQ(ReadAll(file->io()), bytes);
    EXPECT_EQ(file->stats().readCalls, bytes.size() / 2048 + 2);
    EXPECT_LE(file->stats().systemReads, 5u) << "one pread per window, not one per read";
}

// The host looks at a small file (its type, a mailbox's separators, its
// line end) and the filter reads it: one read of the file serves all.
TEST(FileIo, ASmallFileIsReadOnceForTheHostAndTheFilter) {
    TestFolder dir;
    const std::string bytes = Pattern(5000);
    WriteBytes(dir / "small", bytes);
    auto file = FileIo::Open(dir / "small");
    struct Look {
        uint64_t offset;
        size_t count;
        std::string expected;
    } looks[] = {
        {0, 5, bytes.substr(0, 5)},
        {4990, 4096, bytes.substr(4990)},  // never past the end
        {5000, 10, ""},
        {9000, 10, ""},
        {100, 0, ""},
    };
    for (const Look &look : looks) {
        std::string got(look.count, '\0');
        got.resize(file->readAt(look.offset, got.data(), got.size()));
        EXPECT_EQ(got, look.expected) << look.offset << " " << look.count;
    }
    EXPECT_EQ(ReadAll(file->io()), bytes);
    EXPECT_EQ(file->stats().systemReads, 0u) << "the filter's reads come from the window the host filled";
    std::string again(8, '\0');
    EXPECT_EQ(file->readAt(1000, again.data(), again.size()), 8u);
    EXPECT_EQ(again, bytes.substr(1000, 8));

    // A file larger than the window is read where asked.
    const std::string large = Pattern(FileIo::kWindowSize + 10);
    WriteBytes(dir / "large", large);
    auto big = FileIo::Open(dir / "large");
    std::string tail(20, '\0');
    EXPECT_EQ(big->readAt(FileIo::kWindowSize, tail.data(), tail.size()), 10u);
    EXPECT_EQ(tail.substr(0, 10), large.substr(FileIo::kWindowSize));
    EXPECT_EQ(ReadAll(big->io()), large);
}

struct SeekCase {
    uint16_t whence;
    uint32_t offset;
    int32_t status;
    uint32_t position;  // where the object stands afterwards (it starts at 100)
};

TEST(FileIo, SeeksFromStartCurrentAndEndAndRefusesTheImpossible) {
    TestFolder dir;
    WriteBytes(dir / "f", Pattern(1000));
    const SeekCase cases[] = {
        {0, 0, 0, 0},        {0, 999, 0, 999},      {0, 5000, 0, 5000},  // past the end is a place
        {1, 50, 0, 150},     {1, static_cast<uint32_t>(-30), 0, 70},      {1, static_cast<uint32_t>(-101), -1, 100},
        {2, 0, 0, 1000},     {2, 10, 0, 990},       {2, 1001, -1, 100},  {3, 0, -1, 100},
    };
    for (const SeekCase &c : cases) {
        auto file = FileIo::Open(dir / "f");
        IoObject *io = file->io();
        ASSERT_EQ(io->seek(io, 0, 100), 0);
        EXPECT_EQ(io->seek(io, c.whence, c.offset), c.status) << c.whence << " " << c.offset;
        uint32_t pos = 0;
        EXPECT_EQ(io->tell(io, &pos), 0);
        EXPECT_EQ(pos, c.position) << c.whence << " " << c.offset;
    }
}

TEST(FileIo, ReadsAfterASeekAndAtTheEnd) {
    TestFolder dir;
    std::string bytes = Pattern(5000);
    WriteBytes(dir / "f", bytes);
    auto file = FileIo::Open(dir / "f");
    IoObject *io = file->io();
    char buffer[2048];
    uint32_t got = 0;
    ASSERT_EQ(io->seek(io, 2, 100), 0);
    ASSERT_EQ(io->read(io, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(std::string(buffer, got), bytes.substr(4900));
    ASSERT_EQ(io->read(io, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(got, 0u) << "the end of input is a read of 0 bytes";
    ASSERT_EQ(io->seek(io, 0, 10), 0);
    ASSERT_EQ(io->read(io, buffer, 5, &got), 0);
    EXPECT_EQ(std::string(buffer, got), bytes.substr(10, 5));
}

TEST(FileIo, FailuresAreStatusesNotCrashes) {
    TestFolder dir;
    WriteBytes(dir / "f", "abc");
    auto file = FileIo::Open(dir / "f");
    IoObject *io = file->io();
    char buffer[4];
    uint32_t got = 99;
    EXPECT_NE(io->read(io, buffer, 4, nullptr), 0);
    EXPECT_NE(io->read(io, nullptr, 4, &got), 0);
    EXPECT_NE(io->write(io, "x", 1, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_NE(io->tell(io, nullptr), 0);
    EXPECT_NE(io->getInfo(io, VW_IO_INFO_HAS_ALTERNATE, nullptr), 0) << "the filter then reads this object";
    EXPECT_NE(io->open(nullptr, VW_IO_OPEN_SIBLING, nullptr, VW_IO_OPEN_FLAGS), 0);
}

TEST(FileIo, OpeningErrorsNameTheCause) {
    TestFolder dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    } cases[] = {{dir / "missing", ENOENT}, {dir.path(), EISDIR}, {dir / "fifo", 0}};
    for (const Case &c : cases) {
        try {
            FileIo::Open(c.path);
            ADD_FAILURE() << c.path << " opened";
        } catch (const FileError &e) {
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.error(), c.error) << e.what();
        }
    }
}

TEST(FileIo, AStreamIsSpooledSoTheFilterCanSeek) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string bytes = Pattern(70000);
    std::thread writer([&] {
        EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fds[1]);
    });
    auto file = FileIo::FromDescriptor(fds[0], "standard input");
    writer.join();
    close(fds[0]);
    EXPECT_EQ(file->path(), "standard input");
    EXPECT_EQ(ReadAll(file->io()), bytes);
    IoObject *sibling = nullptr;
    SiblingSpec request{file->io(), "part02.txt"};
    EXPECT_NE(file->io()->open(&sibling, VW_IO_OPEN_SIBLING, &request, VW_IO_OPEN_FLAGS), 0)
        << "standard input has no folder to open siblings in";
}

size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// One open serves the filter's stream and the host's windows: the FileIo
// reads through the LargeFile's descriptor, keeps it open once the
// LargeFile is let go, and opens the folder only for a part file.
TEST(FileIo, OverALargeFileSharesItsDescriptorAndOutlivesIt) {
    TestFolder dir;
    const std::string bytes = Pattern(5000);
    WriteBytes(dir / "part01.txt", bytes);
    WriteBytes(dir / "part02.txt", "two");
    const size_t before = OpenDescriptors();
    auto whole = LargeFile::Open(dir / "part01.txt");
    std::unique_ptr<FileIo> file = FileIo::Over(whole);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    whole.reset();
    EXPECT_EQ(file->size(), bytes.size());
    EXPECT_EQ(ReadAll(file->io()), bytes);
    std::string head(10, '\0');
    EXPECT_EQ(file->readAt(4995, head.data(), head.size()), 5u);
    EXPECT_EQ(head.substr(0, 5), bytes.substr(4995));

    SiblingSpec request{file->io(), "part02.txt"};
    IoObject *sibling = nullptr;
    ASSERT_EQ(file->io()->open(&sibling, VW_IO_OPEN_SIBLING, &request, VW_IO_OPEN_FLAGS), 0);
    EXPECT_EQ(ReadAll(sibling), "two");
    EXPECT_EQ(sibling->close(sibling), 0);
    EXPECT_EQ(OpenDescriptors(), before + 2) << "the file and, once asked for, its folder";
    file.reset();
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(FileIo, OverALargerFileServesItsFirstFourGibibytes) {
    TestFolder dir;
    WriteBytes(dir / "huge", "");
    ASSERT_EQ(truncate((dir / "huge").c_str(), static_cast<off_t>(FileIo::kMaxSize) + 10), 0);  // sparse
    auto whole = LargeFile::Open(dir / "huge");
    EXPECT_EQ(FileIo::Over(whole)->size(), FileIo::kMaxSize);
    EXPECT_EQ(whole->size(), FileIo::kMaxSize + 10);
}

class Siblings : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "host/sub");
        std::filesystem::create_directories(dir_ / "other");
        WriteBytes(dir_ / "host/part01.txt", "one");
        WriteBytes(dir_ / "host/part02.txt", "two");
        WriteBytes(dir_ / "other/part02.txt", "elsewhere");
        ASSERT_EQ(symlink("part02.txt", (dir_ / "host/link.txt").c_str()), 0);
        ASSERT_EQ(mkfifo((dir_ / "host/fifo").c_str(), 0600), 0);
        host_ = FileIo::Open(dir_ / "host/part01.txt");
    }
    // IoOpen type 9 as the filter calls it; the sibling's bytes, or nullopt.
    std::optional<std::string> OpenBeside(const std::string &name, uint32_t type = VW_IO_OPEN_SIBLING) {
        SiblingSpec request{host_->io(), {}};
        std::strncpy(request.name, name.c_str(), sizeof request.name - 1);
        IoObject *sibling = nullptr;
        if (host_->io()->open(&sibling, type, &request, VW_IO_OPEN_FLAGS) != 0) return std::nullopt;
        std::string bytes = ReadAll(sibling);
        EXPECT_EQ(sibling->close(sibling), 0);  // the filter closes what it opened
        return bytes;
    }
    TestFolder dir_;
    std::unique_ptr<FileIo> host_;
};

TEST_F(Siblings, OnlyPlainFilesOfTheHostFilesOwnFolderOpen) {
    const std::string hostDir = dir_ / "host/";
    struct Case {
        std::string name;
        std::optional<std::string> bytes;
    } cases[] = {
        {"part02.txt", "two"},                  // a bare name: in the host file's folder
        {hostDir + "part02.txt", "two"},        // the host file's own folder part
        {"../other/part02.txt", std::nullopt},  // any other folder part is refused
        {dir_ / "other/part02.txt", std::nullopt},
        {"./part02.txt", std::nullopt},
        {"sub/../part02.txt", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
        {"link.txt", std::nullopt},  // a symbolic link is never followed
        {"sub", std::nullopt},       // nor a folder
        {"fifo", std::nullopt},      // nor a pipe, which would block
        {"missing.txt", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(OpenBeside(c.name), c.bytes) << "name '" << c.name << "'";
    EXPECT_EQ(host_->stats().siblingOpens, 2u);
}

TEST_F(Siblings, OtherOpenTypesAndMalformedSpecsAreRefused) {
    EXPECT_EQ(OpenBeside("part02.txt", 8), std::nullopt);
    SiblingSpec unterminated{host_->io(), {}};
    std::memset(unterminated.name, 'a', sizeof unterminated.name);
    IoObject *sibling = nullptr;
    EXPECT_NE(host_->io()->open(&sibling, VW_IO_OPEN_SIBLING, &unterminated, 1), 0);
    IoObject foreign{};
    SiblingSpec besideForeign{&foreign, "part02.txt"};
    EXPECT_NE(host_->io()->open(&sibling, VW_IO_OPEN_SIBLING, &besideForeign, 1), 0);
    EXPECT_EQ(sibling, nullptr);
}

// A writev that takes at most 1,000 bytes a call and is interrupted every
// third call, keeping what it took; it fails once failAfter bytes are in.
struct ShortWrites {
    std::string taken;
    std::vector<int> counts;  // the pieces offered at each call
    size_t calls = 0;
    size_t failAfter = SIZE_MAX;
};
ShortWrites *shortWrites = nullptr;

ssize_t ShortWritev(int, const iovec *pieces, int count) {
    ShortWrites &w = *shortWrites;
    w.counts.push_back(count);
    if (++w.calls % 3 == 0) {
        errno = EINTR;
        return -1;
    }
    if (w.taken.size() >= w.failAfter) {
        errno = ENOSPC;
        return -1;
    }
    size_t room = 1000;
    for (int i = 0; i < count && room > 0; ++i) {
        const size_t n = std::min(room, pieces[i].iov_len);
        w.taken.append(static_cast<const char *>(pieces[i].iov_base), n);
        room -= n;
    }
    return static_cast<ssize_t>(1000 - room);
}

TEST(WritevFully, ManyPiecesGoOutWholeAndInOrderThroughShortWrites) {
    // More pieces than one call may take, of 1 to 12 bytes, with an empty
    // one after every tenth.
    const std::string bytes = Pattern(15000);
    std::vector<iovec> pieces;
    for (size_t at = 0, n = 0; at < bytes.size(); at += n) {
        n = std::min(bytes.size() - at, 1 + (at / 7) % 12);
        pieces.push_back({const_cast<char *>(bytes.data() + at), n});
        if (pieces.size() % 11 == 10) pieces.push_back({nullptr, 0});
    }
    ASSERT_GT(pieces.size(), vs_text::hostkit::kWritevPieces);
    ShortWrites w;
    shortWrites = &w;
    EXPECT_TRUE(vs_text::hostkit::WritevFully(-1, pieces.data(), pieces.size(), ShortWritev));
    shortWrites = nullptr;
    EXPECT_TRUE(w.taken == bytes);
    for (int count : w.counts) EXPECT_LE(static_cast<size_t>(count), vs_text::hostkit::kWritevPieces);
}

TEST(WritevFully, AFailedWriteIsFalseWithItsErrno) {
    const std::string bytes = Pattern(5000);
    iovec piece{const_cast<char *>(bytes.data()), bytes.size()};
    ShortWrites w;
    w.failAfter = 2000;
    shortWrites = &w;
    errno = 0;
    EXPECT_FALSE(vs_text::hostkit::WritevFully(-1, &piece, 1, ShortWritev));
    EXPECT_EQ(errno, ENOSPC);
    shortWrites = nullptr;
    EXPECT_EQ(w.taken, bytes.substr(0, 2000));
}

}  // namespace
}  // namespace hostkit_test
