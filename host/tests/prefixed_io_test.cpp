/*
 * prefixed_io_test.cpp - PrefixedIo: reads that start in the prefix, cross
 * into the file or start beyond it, seeks from each end with tell, a failing
 * inner object, and IoOpen forwarded to the file beside the inner one.
 */
#include "vs_text/hostkit/prefixed_io.h"

#include <gtest/gtest.h>

#include <string>

#include "test_folder.h"
#include "vs_text/hostkit/file_io.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::FileIo;
using vs_text::hostkit::PrefixedIo;
using namespace std::string_literals;

const std::string kBody = "H\0i\0\n\0"s;

std::string ReadFrom(IoObject *io, uint32_t position, uint32_t count) {
    EXPECT_EQ(io->seek(io, 0, position), 0);
    std::string bytes(count, '\x55');
    uint32_t got = 99;
    EXPECT_EQ(io->read(io, bytes.data(), count, &got), 0);
    bytes.resize(got);
    return bytes;
}

struct ReadCase {
    uint32_t position;
    uint32_t count;
    std::string bytes;
};

TEST(PrefixedIo, ReadsThePrefixThenTheFileFromAnyPosition) {
    TestFolder dir;
    WriteBytes(dir / "le", kBody);
    auto file = FileIo::Open(dir / "le");
    PrefixedIo prefixed(file->io(), "\xFF\xFE");
    const ReadCase cases[] = {
        {0, 2048, "\xFF\xFE" + kBody},  // the whole object in one read
        {0, 1, "\xFF"},                 // inside the prefix
        {1, 1, "\xFE"},
        {1, 3, "\xFE" "H\0"s},          // across its end
        {2, 2, "H\0"s},                 // the file's own first bytes
        {5, 10, "\0\n\0"s},             // to the end of the file
        {8, 4, ""},                     // at the end
        {50, 4, ""},                    // beyond it
    };
    for (const ReadCase &c : cases) {
        EXPECT_EQ(ReadFrom(prefixed.io(), c.position, c.count), c.bytes) << c.position << "+" << c.count;
        uint32_t pos = 0;
        EXPECT_EQ(prefixed.io()->tell(prefixed.io(), &pos), 0);
        EXPECT_EQ(pos, c.position + c.bytes.size());
    }
}

TEST(PrefixedIo, ReadsByteByByteAsOneSequence) {
    TestFolder dir;
    WriteBytes(dir / "le", kBody);
    auto file = FileIo::Open(dir / "le");
    PrefixedIo prefixed(file->io(), "\xFF\xFE");
    IoObject *io = prefixed.io();
    std::string all;
    char byte;
    uint32_t got = 0;
    while (io->read(io, &byte, 1, &got) == 0 && got == 1) all += byte;
    EXPECT_EQ(all, "\xFF\xFE" + kBody);
}

struct SeekCase {
    uint16_t whence;
    uint32_t offset;
    int32_t status;
    uint32_t position;  // where the object stands afterwards (it starts at 3)
};

TEST(PrefixedIo, SeeksCountThePrefix) {
    TestFolder dir;
    WriteBytes(dir / "le", kBody);
    auto file = FileIo::Open(dir / "le");
    const SeekCase cases[] = {
        {0, 0, 0, 0}, {0, 2, 0, 2}, {0, 100, 0, 100},
        {1, 1, 0, 4}, {1, static_cast<uint32_t>(-3), 0, 0}, {1, static_cast<uint32_t>(-4), -1, 3},
        {2, 0, 0, 8}, {2, 6, 0, 2}, {2, 8, 0, 0}, {2, 9, -1, 3},
        {0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu}, {7, 0, -1, 3},
    };
    for (const SeekCase &c : cases) {
        PrefixedIo prefixed(file->io(), "\xFF\xFE");
        IoObject *io = prefixed.io();
        ASSERT_EQ(io->seek(io, 0, 3), 0);
        EXPECT_EQ(io->seek(io, c.whence, c.offset), c.status) << c.whence << " " << c.offset;
        uint32_t pos = 0;
        EXPECT_EQ(io->tell(io, &pos), 0);
        EXPECT_EQ(pos, c.position) << c.whence << " " << c.offset;
    }
}

// An inner object whose reads fail.
int32_t FailRead(IoObject *, void *, uint32_t, uint32_t *got) {
    *got = 0;
    return -1;
}
int32_t SeekOk(IoObject *, uint16_t, uint32_t) { return 0; }

TEST(PrefixedIo, AFailingFileFailsOnlyTheReadsThatNeedIt) {
    IoObject broken{};
    broken.read = FailRead;
    broken.seek = SeekOk;
    PrefixedIo prefixed(&broken, "\xFF\xFE");
    EXPECT_EQ(ReadFrom(prefixed.io(), 0, 10), "\xFF\xFE");  // the prefix still comes
    char byte;
    uint32_t got = 7;
    EXPECT_NE(prefixed.io()->read(prefixed.io(), &byte, 1, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_NE(prefixed.io()->getInfo(prefixed.io(), 4, nullptr), 0);  // the filter reads this object
}

TEST(PrefixedIo, OpensTheFileBesideTheInnerOne) {
    TestFolder dir;
    WriteBytes(dir / "le", kBody);
    WriteBytes(dir / "part02.txt", "second");
    auto file = FileIo::Open(dir / "le");
    PrefixedIo prefixed(file->io(), "\xFF\xFE");
    IoObject *sibling = nullptr;
    SiblingSpec request{prefixed.io(), "part02.txt"};
    ASSERT_EQ(prefixed.io()->open(&sibling, VW_IO_OPEN_SIBLING, &request, 1), 0);
    EXPECT_EQ(ReadFrom(sibling, 0, 100), "second");
    sibling->close(sibling);
    SiblingSpec besideOther{file->io(), "part02.txt"};  // not ours: refused
    EXPECT_NE(prefixed.io()->open(&sibling, VW_IO_OPEN_SIBLING, &besideOther, 1), 0);
}

}  // namespace
}  // namespace hostkit_test
