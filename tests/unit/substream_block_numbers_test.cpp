// Block numbers of the sub-stream: every block a 32-bit position can
// address is reachable (16-bit numbers stopped at 65,520 blocks, 268 MB,
// and said nothing), and where the data is longer than a stream can hold
// or its table of block starts cannot grow, the stream says it was cut.
// The blocks before the one that matters are pretended: their starts are
// block 0's, so that a stream far into its numbers is reached at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "substream_fixture.h"

namespace {

using namespace vstest;
using vs_text::BlockStart;

uint32_t CutAnswer(IoObject *io) {
    uint32_t cut = 0xDEAD;
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_CUT, &cut), 0);
    return cut;
}

class BlockNumbers : public SubStreamTest {
protected:
    // A base64 part of the given bytes; the stream over it pretends that
    // `behind` - 1 blocks come before them.  Null when there is no memory
    // for the table.
    IoObject *OpenBehind(uint32_t behind, const std::string &bytes) {
        Host("mail.txt", EncodedMail(Wrapping::Base64Single, bytes, "a.bin").text);
        IoObject *io = OpenMarker();
        UueStream *u = Record(io);
        auto *starts = static_cast<BlockStart *>(
            vs_text::VtRealloc(u->blockStarts, static_cast<size_t>(behind) * sizeof(BlockStart)));
        if (starts == nullptr) return nullptr;
        for (uint32_t k = 1; k < behind; ++k) starts[k] = starts[0];
        u->blockStarts = starts;
        u->blockCapacity = behind;
        u->blockCount = behind;
        return io;
    }
    // The position of the data's first byte: the last pretended block holds it.
    static uint32_t FirstOf(uint32_t behind) { return (behind - 1) * kBlock; }
    // Seeks there: offsets are signed, so past 2 GiB in two steps.
    static int32_t SeekTo(IoObject *io, uint32_t target) {
        const uint32_t half = target / 2;
        const int32_t first = io->seek(io, 0, half);
        return first != 0 ? first : io->seek(io, 1, target - half);
    }
    const std::string data = RandomBytes(3 * kBlock + 100, 41);
};

// Past block 65,535: the blocks after the pretended ones hold the data in
// order, the end is where it is, and nothing was cut.
TEST_F(BlockNumbers, BlocksPastSixteenBitsHoldTheirBytes) {
    constexpr uint32_t kBehind = 65535;
    IoObject *io = OpenBehind(kBehind, data);
    ASSERT_NE(io, nullptr);
    const uint32_t first = FirstOf(kBehind);
    ASSERT_EQ(io->seek(io, 0, first), 0);
    EXPECT_TRUE(ReadRest(io, 3000) == data);
    EXPECT_EQ(Record(io)->blockCount, kBehind + 3);
    EXPECT_EQ(Record(io)->lastIndex, static_cast<int64_t>(first) + static_cast<int64_t>(data.size()) - 1);
    EXPECT_EQ(CutAnswer(io), 0u);
    // Back to a block past 65,535 again: decoded afresh from its start.
    ASSERT_EQ(io->seek(io, 0, first + 2 * kBlock + 7), 0);
    EXPECT_EQ(ReadN(io, 50), data.substr(2 * kBlock + 7, 50));
    EXPECT_EQ(Record(io)->loadedBlock, kBehind + 1);
}

// The last block a stream holds ends at 4 GiB - 1 bytes: data that goes on
// is cut there, and said to be; data that ends there is whole.
TEST_F(BlockNumbers, DataPastFourGiBIsCutAndSaid) {
    IoObject *io = OpenBehind(vs_text::kMaxBlocks, data);
    if (io == nullptr) GTEST_SKIP() << "no memory for the table of a million block starts";
    ASSERT_EQ(SeekTo(io, FirstOf(vs_text::kMaxBlocks)), 0);
    EXPECT_TRUE(ReadRest(io) == data.substr(0, kBlock - 1));
    EXPECT_EQ(Record(io)->lastIndex, 0xFFFFFFFEll);
    EXPECT_EQ(Tell(io), 0xFFFFFFFFu);
    EXPECT_EQ(CutAnswer(io), 1u);
}

TEST_F(BlockNumbers, DataEndingAtTheLastByteIsWhole) {
    const std::string last = RandomBytes(kBlock - 1, 42);
    IoObject *io = OpenBehind(vs_text::kMaxBlocks, last);
    if (io == nullptr) GTEST_SKIP() << "no memory for the table of a million block starts";
    ASSERT_EQ(SeekTo(io, FirstOf(vs_text::kMaxBlocks)), 0);
    EXPECT_TRUE(ReadRest(io) == last);
    EXPECT_EQ(Record(io)->lastIndex, 0xFFFFFFFEll);
    EXPECT_EQ(CutAnswer(io), 0u);
}

TEST_F(SubStreamTest, StartsThatCannotGrowAreSaidToCut) {
    const std::string data = RandomBytes(20 * kBlock, 34);
    Host("mail.txt", EncodedMail(Wrapping::Base64Single, data, "a.bin").text);
    IoObject *io = OpenMarker();
    ReadN(io, 15 * kBlock);
    EXPECT_EQ(CutAnswer(io), 0u);
    vs_text::fault::FailAllocationAfter(0);  // the 17th start
    EXPECT_TRUE(ReadRest(io) == data.substr(15 * kBlock, kBlock));
    EXPECT_EQ(CutAnswer(io), 1u);
}

TEST_F(PartFiles, WholeDataIsNotCut) {
    IoObject *io = OpenMarker();
    EXPECT_TRUE(ReadRest(io) == data);
    EXPECT_EQ(CutAnswer(io), 0u);
}

TEST_F(PartFiles, PartFileThatCannotBeReadIsACut) {
    IoObject *io = OpenMarker();
    ReadN(io, 1);
    vs_text::fault::FailAllocationAfter(0);  // file02's CharStream
    EXPECT_TRUE(ReadRest(io) == data.substr(1, 8999));
    EXPECT_EQ(CutAnswer(io), 1u);
}

}  // namespace
