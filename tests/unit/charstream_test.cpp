// Buffered character input: refill, end of input, seek and tell, and the
// calls it makes on its IoObject.
#include <gtest/gtest.h>

#include <string>

#include "charinput/charstream.h"
#include "charinput/alloc.h"
#include "memory_io.h"

namespace {

using vstest::MemoryIo;
using vs_text::CharStream;
using vs_text::VwCharGet;
using vs_text::VwCharSeek;
using vs_text::VwCharTell;

// Each byte follows from its offset, so a test can work out what to expect: offset 290 is 'a' + 4,
// an 'e'. The period of 26 does not divide 2048, so data that is off by one buffer shows as a
// wrong letter.
std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

class CharInput : public ::testing::Test {
protected:
    // May be called again within a test. The old stream is closed before its MemoryIo is replaced,
    // since it still refers to that object. A failed ASSERT here leaves this function but not the
    // calling test.
    void Open(std::string data) {
        if (cs != nullptr) vs_text::VwCharToBlock(cs);
        io = std::make_unique<MemoryIo>(std::move(data));
        cs = vs_text::VwBlockToChar(io->io());
        ASSERT_NE(cs, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the object is still alive when the
    // stream lets go of it. Closing must hand back the very object the stream was built on.
    void TearDown() override {
        if (cs != nullptr) {
            EXPECT_EQ(vs_text::VwCharToBlock(cs), io->io());
        }
    }
    std::unique_ptr<MemoryIo> io;
    CharStream *cs = nullptr;
};

TEST_F(CharInput, EmptyInputEndsAtOnceAndCountsThePosition) {
    Open("");
    // Reading the end moves the position by one, like reading a byte, and does so again on a
    // repeated read.
    EXPECT_EQ(VwCharGet(cs), -1);
    EXPECT_EQ(VwCharTell(cs), 1u);
    EXPECT_EQ(VwCharGet(cs), -1);
    EXPECT_EQ(VwCharTell(cs), 2u);
}

TEST_F(CharInput, ExactlyOneBufferThenTheEnd) {
    const std::string data = Bytes(2048);
    Open(data);
    for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(VwCharGet(cs), static_cast<uint8_t>(data[i]));
    // One read filled the whole buffer of 2048 bytes. The end becomes known only through a second
    // read that brings nothing.
    EXPECT_EQ(io->counts.read, 1);
    EXPECT_EQ(VwCharGet(cs), -1);
    EXPECT_EQ(io->counts.read, 2);
    EXPECT_EQ(VwCharTell(cs), 2049u);
}

TEST_F(CharInput, GivingBackTheEndOfInputIsExact) {
    Open("xy");
    VwCharGet(cs);
    VwCharGet(cs);
    EXPECT_EQ(VwCharGet(cs), -1);
    // The offset parameter is unsigned, so a step back is passed as its wrapped value. Whence 1
    // counts from the current position: 3 - 1 = 2, just behind the y.
    EXPECT_EQ(VwCharSeek(cs, static_cast<uint32_t>(-1), 1), 0);
    EXPECT_EQ(VwCharTell(cs), 2u);
    EXPECT_EQ(VwCharGet(cs), -1);
    EXPECT_EQ(VwCharTell(cs), 3u);
    // two back: the last byte again
    EXPECT_EQ(VwCharSeek(cs, static_cast<uint32_t>(-2), 1), 0);
    EXPECT_EQ(VwCharGet(cs), 'y');
}

TEST_F(CharInput, SeeksInsideTheBufferCallNothing) {
    const std::string data = Bytes(5000);
    Open(data);
    VwCharGet(cs);  // first refill: bytes 0..2047
    const auto before = io->counts;
    for (uint32_t target : {0u, 1u, 100u, 2047u}) {
        ASSERT_EQ(VwCharSeek(cs, target, 0), 0);
        EXPECT_EQ(VwCharTell(cs), target);
        EXPECT_EQ(VwCharGet(cs), static_cast<uint8_t>(data[target]));
    }
    // The last get left the position at 2048, so five back is 2043, still in the buffer.
    ASSERT_EQ(VwCharSeek(cs, static_cast<uint32_t>(-5), 1), 0);  // relative, inside
    EXPECT_EQ(VwCharTell(cs), 2043u);
    EXPECT_EQ(io->counts.seek, before.seek);
    EXPECT_EQ(io->counts.read, before.read);
    EXPECT_EQ(io->counts.tell, before.tell);
    // bufPos + bufLen lies outside: it goes to the object
    ASSERT_EQ(VwCharSeek(cs, 2048, 0), 0);
    EXPECT_EQ(io->counts.seek, before.seek + 1);
    EXPECT_EQ(VwCharGet(cs), static_cast<uint8_t>(data[2048]));
    EXPECT_EQ(VwCharTell(cs), 2049u);
}

TEST_F(CharInput, SeekFromTheEnd) {
    Open(Bytes(300));
    ASSERT_EQ(VwCharSeek(cs, 0, 2), 0);
    EXPECT_EQ(VwCharTell(cs), 300u);
    EXPECT_EQ(VwCharGet(cs), -1);
    // With whence 2 the offset counts backwards from the end: 300 - 10 = 290.
    ASSERT_EQ(VwCharSeek(cs, 10, 2), 0);
    EXPECT_EQ(VwCharTell(cs), 290u);
    EXPECT_EQ(VwCharGet(cs), 'a' + 290 % 26);
}

TEST_F(CharInput, FailedSeeksAreReportedAndRetriedAtTheNextRefill) {
    Open(Bytes(4096));
    io->failSeekAt = 1;
    EXPECT_EQ(VwCharSeek(cs, 3000, 0), -1);
    EXPECT_EQ(VwCharTell(cs), 3000u);  // the target is still recorded
    EXPECT_EQ(VwCharGet(cs), 'a' + 3000 % 26);  // the refill seeks again
    EXPECT_EQ(io->counts.seek, 2);
    // whence 2 fails when either call on the object fails
    io->failSeekAt = io->counts.seek + 1;
    EXPECT_EQ(VwCharSeek(cs, 0, 2), -1);
    // The object's counters run on through the test, so the call to fail is named as the current
    // count plus one. This time the seek succeeds and the tell after it fails.
    io->failTellAt = io->counts.tell + 1;
    EXPECT_EQ(VwCharSeek(cs, 0, 2), -1);
}

TEST_F(CharInput, RefillSeeksBackWhenSomethingMovedTheObject) {
    Open(Bytes(5000));
    VwCharGet(cs);
    EXPECT_EQ(io->counts.seek, 0);  // it was where the stream expected
    io->pos = 17;                   // another reader moved the shared object
    // This target lies in the buffer, so the moved object goes unnoticed. The next get takes the
    // last buffered byte, and the one after it needs a refill, which must seek back to 2048
    // instead of reading from 17.
    VwCharSeek(cs, 2047, 0);
    VwCharGet(cs);
    EXPECT_EQ(VwCharGet(cs), 'a' + 2048 % 26);
    EXPECT_EQ(io->counts.seek, 1);
}

TEST_F(CharInput, FailedAndShortReads) {
    Open(Bytes(100));
    io->maxRead = 7;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(VwCharGet(cs), 'a' + i % 26);
    EXPECT_EQ(VwCharGet(cs), -1);
    // 100 / 7 gives 14 full reads for 98 bytes; the two added are the read of the last 2 bytes and
    // the one that finds the end.
    EXPECT_EQ(io->counts.read, 100 / 7 + 2);

    // Opening again brings a fresh MemoryIo, with its counters and read limit back at their
    // starting values.
    Open(Bytes(100));
    io->failReadAt = 1;
    EXPECT_EQ(VwCharGet(cs), -1);  // a failed read is the end of input
    EXPECT_EQ(VwCharTell(cs), 1u);
}

TEST_F(CharInput, CountStaysInRangeHoweverOftenTheEndIsRead) {
    Open("abc");
    for (int i = 0; i < 3; ++i) VwCharGet(cs);
    // 100000 passes what 16 bits can hold, so a count that fell with each read at the end would
    // have room to wrap. It must stay negative while the position goes on counting.
    for (uint32_t k = 1; k <= 100000; ++k) {
        ASSERT_EQ(VwCharGet(cs), -1) << k;
        ASSERT_LT(cs->count, 0);
    }
    EXPECT_EQ(VwCharTell(cs), 3u + 100000u);
    EXPECT_EQ(VwCharSeek(cs, 1, 0), 0);
    EXPECT_EQ(VwCharGet(cs), 'b');
}

TEST(CharInputAlloc, AllocationFailureGivesNull) {
    MemoryIo io("x");
    vs_text::fault::FailAllocationAfter(0);
    EXPECT_EQ(vs_text::VwBlockToChar(io.io()), nullptr);
    // The fault setting outlives this test, so it is switched off here. The check above is an
    // EXPECT, which lets the run reach this line even when it fails.
    vs_text::fault::FailAllocationAfter(-1);
}

}  // namespace
