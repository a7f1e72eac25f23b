// Sub-stream faults: a record that cannot be allocated, a host stream
// without input, each allocation of the open and the reads failing in turn,
// and names too long to look for part files by.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "substream_fixture.h"

namespace {

using namespace vstest;

/* ------------------------------------------------------------------
 * Faults
 * ---------------------------------------------------------------- */

TEST_F(SubStreamTest, RecordThatCannotBeAllocatedBailsOut) {
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, "abc", "a.bin").text);
    const vstest::BlockMarker m = Markers()[0];
    session->host.Clear();
    auto *sentinel = reinterpret_cast<IoObject *>(0x1234);
    IoObject *io = sentinel;
    vs_text::fault::FailAllocationAfter(0);
    VwDoSpecial(0, m.position, &io, m.flags, 0, 0, session->proc);
    EXPECT_EQ(io, sentinel);
    EXPECT_EQ(session->host.Render(), "BAIL(0)");
}

TEST_F(SubStreamTest, HostStreamWithoutInputGivesNoInput) {
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, "abc", "a.bin").text);
    const vstest::BlockMarker m = Markers()[0];
    session->Close();  // the host stream's input is gone
    IoObject *io = Open(m.position, m.flags);
    ASSERT_NE(io, nullptr);
    char buffer[4];
    uint32_t got = 77, pos = 77;
    EXPECT_EQ(io->read(io, buffer, 4, &got), VW_UUE_NO_INPUT);
    EXPECT_EQ(got, 77u);
    EXPECT_EQ(io->seek(io, 0, 0), VW_UUE_NO_INPUT);
    EXPECT_EQ(io->tell(io, &pos), VW_UUE_NO_INPUT);
    EXPECT_EQ(pos, 77u);
}

// The allocations of an open over file01 (with a name): the record, file 0
// in fileNames and the first block start; of the first read: the block
// buffer; of reaching file02: its CharStream and its fileNames entry.
class PartFileAllocations : public PartFiles {
protected:
    IoObject *OpenFailing(long after) {
        vs_text::fault::FailAllocationAfter(after);
        return OpenMarker();
    }
};

TEST_F(PartFileAllocations, OpenAllocatesThreeTimes) {
    vs_text::fault::ResetAllocationCount();
    IoObject *io = OpenMarker();
    EXPECT_EQ(vs_text::fault::AllocationCount(), 3);
    ReadN(io, 1);
    EXPECT_EQ(vs_text::fault::AllocationCount(), 4);
    ReadN(io, 10000);
    EXPECT_EQ(vs_text::fault::AllocationCount(), 6);
}

TEST_F(PartFileAllocations, FileNamesAtOpenMeansNoPartFiles) {
    IoObject *io = OpenFailing(1);
    ASSERT_NE(io, nullptr);
    EXPECT_STREQ(Record(io)->nameTemplate, "");
    EXPECT_EQ(ReadRest(io), data.substr(0, 9000));
    EXPECT_EQ(folder.OpenAttempts("file02.txt"), 1);  // the template's test only
}

TEST_F(PartFileAllocations, FirstBlockStartAtOpenMeansEmpty) {
    IoObject *io = OpenFailing(2);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(Record(io)->blockCount, 0);
    EXPECT_EQ(ReadRest(io), "");
    EXPECT_EQ(Seek(io, 2, 0), VW_UUE_NO_INPUT);
}

TEST_F(PartFileAllocations, BlockBufferMeansNoData) {
    IoObject *io = OpenMarker();
    vs_text::fault::FailAllocationAfter(0);
    EXPECT_EQ(ReadRest(io), "");
    EXPECT_EQ(Record(io)->blockBuffer, nullptr);
    EXPECT_EQ(Seek(io, 0, 0), VW_UUE_NO_INPUT);
    EXPECT_EQ(ReadRest(io), "");
}

TEST_F(PartFileAllocations, PartCharStreamEndsTheDataWithTheHostFile) {
    IoObject *io = OpenMarker();
    ReadN(io, 1);
    vs_text::fault::FailAllocationAfter(0);
    EXPECT_EQ(ReadRest(io), data.substr(1, 8999));
    EXPECT_EQ(folder.OpenObjects(), 0);  // the opened file02 was closed again
    EXPECT_EQ(Record(io)->fileCount, 1);
}

TEST_F(PartFileAllocations, PartFileNameEntryEndsTheDataWithTheHostFile) {
    IoObject *io = OpenMarker();
    ReadN(io, 1);
    vs_text::fault::FailAllocationAfter(1);
    EXPECT_EQ(ReadRest(io), data.substr(1, 8999));
    EXPECT_EQ(folder.OpenObjects(), 0);
    EXPECT_EQ(Record(io)->fileCount, 1);
}

TEST_F(SubStreamTest, BlockStartsThatCannotGrowEndTheDataAtTheFullBlocks) {
    const std::string data = RandomBytes(20 * kBlock, 34);
    Host("mail.txt", EncodedMail(Wrapping::Base64Single, data, "a.bin").text);
    IoObject *io = OpenMarker();
    ReadN(io, 15 * kBlock);
    vs_text::fault::FailAllocationAfter(0);  // the 17th start
    EXPECT_EQ(ReadRest(io), data.substr(15 * kBlock, kBlock));
    EXPECT_EQ(Record(io)->lastIndex, static_cast<int32_t>(16 * kBlock - 1));
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(Tell(io), 16 * kBlock - 1);
}

// Every allocation of a whole session failing in turn: the stream bails
// out or delivers a prefix of the data, never anything else, and leaves
// nothing open.
TEST_F(PartFileAllocations, EveryAllocationFailingInTurn) {
    auto scenario = [&](IoObject *io, std::string *first, std::string *second) {
        *first = ReadRest(io, 5000);
        Seek(io, 0, 0);
        *second = ReadRest(io, 7000);
        Close(io);
    };
    const vstest::BlockMarker m = Markers()[0];
    vs_text::fault::ResetAllocationCount();
    std::string first, second;
    scenario(Open(m.position, m.flags), &first, &second);
    const long total = vs_text::fault::AllocationCount();
    ASSERT_EQ(first, data);
    ASSERT_EQ(second, data);
    ASSERT_GE(total, 8);

    for (long k = 0; k < total; ++k) {
        SCOPED_TRACE(k);
        session->host.Clear();
        vs_text::fault::FailAllocationAfter(k);
        IoObject *io = Open(m.position, m.flags);
        if (k == 0) {
            EXPECT_EQ(io, nullptr);
            EXPECT_EQ(session->host.Render(), "BAIL(0)");
            continue;
        }
        ASSERT_NE(io, nullptr);
        scenario(io, &first, &second);
        EXPECT_EQ(first, data.substr(0, first.size()));
        EXPECT_EQ(second, data.substr(0, second.size()));
        EXPECT_LT(std::min(first.size(), second.size()), data.size());
        EXPECT_EQ(folder.OpenObjects(), 0);
        EXPECT_FALSE(session->io->closed);
        vs_text::fault::FailAllocationAfter(-1);
    }
}

TEST_F(SubStreamTest, OverlongHostNameLooksForNoPartFiles) {
    const std::string name = std::string(294, 'm') + "07.txt";
    folder.Add(std::string(294, 'm') + "08.txt", "begin 644 x\n");
    const std::string data = RandomBytes(500, 35);
    Host(name, EncodedMail(Wrapping::Uuencode, data, "a.bin").text);
    IoObject *io = OpenMarker();
    EXPECT_STREQ(Record(io)->nameTemplate, "");
    EXPECT_EQ(Record(io)->fileCount, 0);
    EXPECT_EQ(ReadRest(io), data);
    EXPECT_TRUE(folder.openLog.empty());
}

}  // namespace
