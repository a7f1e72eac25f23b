// The sub-stream record and its routines: the fresh record, the routine
// table's slot, the block cache's boundaries and end, seeks in every
// direction, and the information routine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "substream_fixture.h"

namespace {

using namespace vstest;

/* ------------------------------------------------------------------
 * The record and the routine table
 * ---------------------------------------------------------------- */

TEST_F(SubStreamTest, FreshRecordHasTheRoutinesAndNothingDecoded) {
    // The marker found by OpenMarker puts the stream straight into encoded data, so everything
    // checked before the first ReadN is the work of the open alone.
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, RandomBytes(100, 1), "a.bin").text);
    IoObject *io = OpenMarker();
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->close, &UueClose);
    EXPECT_EQ(io->read, &UueRead);
    EXPECT_EQ(io->write, nullptr);
    EXPECT_EQ(io->seek, &UueSeek);
    EXPECT_EQ(io->tell, &UueTell);
    EXPECT_EQ(io->getInfo, &UueGetInfo);
    EXPECT_EQ(io->open, nullptr);
    const UueStream *uue = Record(io);
    EXPECT_EQ(uue->self, uue);
    EXPECT_EQ(uue->blockBuffer, nullptr);
    EXPECT_EQ(uue->loadedBlock, vs_text::kNoLoadedBlock);
    // The open records the start of block 0, so the count is 1 although no block has been decoded.
    // A count of 0 would mean an empty stream.
    EXPECT_EQ(uue->blockCount, 1);
    // Only these two bits are compared; other scan flags may be set without failing the test.
    EXPECT_EQ(uue->scan.scanFlags & (vs_text::SCAN_IN_DATA | vs_text::SCAN_TABLE_LOADED),
              vs_text::SCAN_IN_DATA | vs_text::SCAN_TABLE_LOADED);
    EXPECT_EQ(uue->scan.encoding, 2);
    EXPECT_EQ(std::memcmp(uue->scan.decodeTable, GenInit, 128), 0);
    // One byte is enough to make the stream allocate its block buffer and decode block 0. Until
    // then the buffer is null and loadedBlock holds the "none" value, so code that looks at either
    // must allow for a stream that was never read.
    ReadN(io, 1);
    EXPECT_NE(uue->blockBuffer, nullptr);
    EXPECT_EQ(uue->loadedBlock, 0);
}

TEST_F(SubStreamTest, RoutineTableSlot18OpensTheSubStream) {
    const std::string data = RandomBytes(700, 2);
    Host("mail.txt", EncodedMail(Wrapping::Xxencode, data, "a.bin").text);
    VwRoutine table[VW_ROUTINE_TABLE_SLOTS] = {};
    VwGetRtns(table, 19);
    ASSERT_EQ(table[VW_SLOT_DO_SPECIAL], reinterpret_cast<VwRoutine>(&VwDoSpecial));
    // The table holds pointers of one general function type. The entry has to be cast back to its
    // real signature before the call, since calling through the wrong type is undefined.
    auto doSpecial = reinterpret_cast<VwDoSpecialFn>(table[VW_SLOT_DO_SPECIAL]);
    IoObject *io = nullptr;
    doSpecial(0, Markers()[0].position, &io, Markers()[0].flags, 0, 0, session->proc);
    ASSERT_NE(io, nullptr);
    // This stream was opened through the table and not by the fixture's Open, so it is put in the
    // fixture's list by hand.
    open.push_back(io);
    EXPECT_EQ(ReadRest(io), data);
}

/* ------------------------------------------------------------------
 * Block cache: block boundaries, the end, seeks
 * ---------------------------------------------------------------- */

TEST_F(SubStreamTest, TenThousandBytesFillThreeBlocks) {
    const std::string data = RandomBytes(10000, 9);
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, data, "a.bin").text);
    IoObject *io = OpenMarker();
    EXPECT_EQ(ReadRest(io, 4096), data);
    const UueStream *uue = Record(io);
    // Blocks are 4096 bytes: 10000 = 2 * 4096 + 1808. Blocks 0 and 1 are full and block 2 is
    // partly filled, so the end is found there and no start is recorded for a block 3.
    EXPECT_EQ(uue->blockCount, 3);
    EXPECT_EQ(uue->endFound, 1);
    EXPECT_EQ(uue->lastIndex, 9999);
    ASSERT_EQ(Seek(io, 0, 9999), 0);
    EXPECT_EQ(ReadN(io, 100), data.substr(9999));
    // Reading can leave the position at 10000, one past the last byte, but a seek may not go
    // there: the highest target it accepts is lastIndex, 9999.
    EXPECT_EQ(Seek(io, 0, 10000), VW_UUE_NO_INPUT);
    EXPECT_EQ(Tell(io), 10000u);  // unchanged by the failed seek
    EXPECT_EQ(ReadN(io, 100), "");
}

TEST_F(SubStreamTest, ExactMultipleOfTheBlockEndsWithoutAnExtraStart) {
    const std::string data = RandomBytes(8192, 10);
    Host("mail.txt", EncodedMail(Wrapping::Base64Boundary, data, "a.bin").text);
    IoObject *io = OpenMarker();
    EXPECT_EQ(ReadN(io, 8192), data);
    EXPECT_EQ(ReadN(io, 1), "");
    const UueStream *uue = Record(io);
    // Two blocks hold all 8192 bytes, yet three starts are expected: filling block 1 records where
    // block 2 would begin, before it is known that nothing follows. The one-byte read then finds
    // block 2 empty, which sets the end at 8191 and adds no fourth start.
    EXPECT_EQ(uue->blockCount, 3);
    EXPECT_EQ(uue->lastIndex, 8191);
}

TEST_F(SubStreamTest, OneByteOfDataReadsAndSeeks) {
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, "Q", "one.bin").text);
    IoObject *io = OpenMarker();
    // From the end before anything was read: decodes until the end is known.
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(Tell(io), 0u);
    EXPECT_EQ(Record(io)->lastIndex, 0);
    EXPECT_EQ(Record(io)->endFound, 1);
    EXPECT_EQ(ReadN(io, 10), "Q");
    EXPECT_EQ(Seek(io, 0, 1), VW_UUE_NO_INPUT);
    // The read left the position at 1, so -1 leads back to byte 0.
    EXPECT_EQ(Seek(io, 1, -1), 0);
    EXPECT_EQ(ReadN(io, 10), "Q");
    // Offsets from the end count backwards: lastIndex 0 minus 1 is -1, before the data.
    EXPECT_EQ(Seek(io, 2, 1), VW_UUE_NO_INPUT);
}

TEST_F(SubStreamTest, SeeksFromStartCurrentAndEnd) {
    const std::string data = RandomBytes(20000, 11);
    Host("mail.txt", EncodedMail(Wrapping::Xxencode, data, "a.bin").text);
    IoObject *io = OpenMarker();

    // Forward from the start of a fresh stream: decodes up to the target.
    ASSERT_EQ(Seek(io, 0, 13000), 0);
    EXPECT_EQ(ReadN(io, 50), data.substr(13000, 50));
    EXPECT_EQ(Tell(io), 13050u);
    // Relative, backwards and forwards.
    ASSERT_EQ(Seek(io, 1, -5050), 0);
    // 13050 - 5050 = 8000. This read ends at 13000, from where the next seek of 4000 reaches
    // 17000.
    EXPECT_EQ(ReadN(io, 5000), data.substr(8000, 5000));
    ASSERT_EQ(Seek(io, 1, 4000), 0);
    EXPECT_EQ(ReadN(io, 3), data.substr(17000, 3));
    // Any other whence counts from the start.
    ASSERT_EQ(Seek(io, 7, 100), 0);
    EXPECT_EQ(Tell(io), 100u);
    // From the end: offset 0 is the last byte.
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(Tell(io), 19999u);
    ASSERT_EQ(Seek(io, 2, 19999), 0);
    EXPECT_EQ(Tell(io), 0u);
    ASSERT_EQ(Seek(io, 2, 10), 0);
    // 19999 - 10 = 19989, so only 11 of the 100 bytes asked for are left.
    EXPECT_EQ(ReadN(io, 100), data.substr(19989));

    // Outside the data: -4 and the position stays.
    ASSERT_EQ(Seek(io, 0, 1234), 0);
    EXPECT_EQ(Seek(io, 0, -1), VW_UUE_NO_INPUT);
    // With the position at 1234 and the last byte at 19999, the targets from here on are -1, then
    // -1 and 20000 from the end, 20000 from the start, and 1234 + 18766 = 20000. Each misses the
    // data by a single byte, on one side or the other.
    EXPECT_EQ(Seek(io, 1, -1235), VW_UUE_NO_INPUT);
    EXPECT_EQ(Seek(io, 2, 20000), VW_UUE_NO_INPUT);
    EXPECT_EQ(Seek(io, 2, -1), VW_UUE_NO_INPUT);
    EXPECT_EQ(Seek(io, 0, 20000), VW_UUE_NO_INPUT);
    EXPECT_EQ(Seek(io, 1, 20000 - 1234), VW_UUE_NO_INPUT);
    EXPECT_EQ(Tell(io), 1234u);
    EXPECT_EQ(ReadN(io, 4), data.substr(1234, 4));
}

TEST_F(SubStreamTest, SeekBeyondTheDataBeforeItsEndIsKnown) {
    const std::string data = RandomBytes(9000, 12);
    Host("mail.txt", EncodedMail(Wrapping::Base64Single, data, "a.bin").text);
    IoObject *io = OpenMarker();
    // The target lies in block 12, but the data ends in block 2. The seek can refuse only after
    // decoding as far as the end, so even a failed seek leaves lastIndex known and another block
    // loaded than the position needs. The full read afterwards shows that block 0 is fetched
    // again.
    EXPECT_EQ(Seek(io, 0, 50000), VW_UUE_NO_INPUT);
    EXPECT_EQ(Tell(io), 0u);
    EXPECT_EQ(Record(io)->lastIndex, 8999);
    EXPECT_EQ(ReadRest(io), data);
}

TEST_F(SubStreamTest, ReadOfZeroBytesDeliversNothing) {
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, "abc", "a.bin").text);
    IoObject *io = OpenMarker();
    char byte = 'x';
    uint32_t got = 99;
    EXPECT_EQ(io->read(io, &byte, 0, &got), 0);
    // The count is written even when nothing is asked for. That differs from a read that fails
    // with VW_UUE_NO_INPUT, which leaves the caller's count as it was.
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(Tell(io), 0u);
}

TEST_F(SubStreamTest, GoingBackFromBlockThreeToBlockZeroDecodesAfresh) {
    const std::string data = RandomBytes(5 * kBlock + 100, 13);
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, data, "a.bin").text);
    IoObject *io = OpenMarker();
    ASSERT_EQ(Seek(io, 0, 3 * kBlock), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(3 * kBlock, kBlock));
    // The read stops exactly at the end of block 3 and does not load block 4 in advance. There is
    // one buffer, so going back to block 0 replaces its contents and decoding has to resume from
    // the start recorded for that block.
    EXPECT_EQ(Record(io)->loadedBlock, 3);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(0, kBlock));
    EXPECT_EQ(Record(io)->loadedBlock, 0);
    ASSERT_EQ(Seek(io, 0, 3 * kBlock), 0);
    EXPECT_EQ(ReadRest(io), data.substr(3 * kBlock));
}

TEST_F(SubStreamTest, SeventeenthBlockStartGrowsTheTable) {
    const std::string data = RandomBytes(17 * kBlock + 10, 14);
    Host("mail.txt", EncodedMail(Wrapping::Base64Boundary, data, "a.bin").text);
    IoObject *io = OpenMarker();
    ReadN(io, 14 * kBlock + 1);  // loading block k records the start of k + 1
    // The extra byte lies in block 14, whose loading records start 15. Starts 0 to 15 fill the
    // table exactly, without growing it.
    EXPECT_EQ(Record(io)->blockCount, 16);
    EXPECT_EQ(Record(io)->blockCapacity, 16);
    ReadN(io, kBlock);
    // The position is now 15 * kBlock + 1, so block 15 was loaded and start 16 recorded. This 17th
    // entry no longer fits, and the capacity goes from 16 to 32.
    EXPECT_EQ(Record(io)->blockCount, 17);
    EXPECT_EQ(Record(io)->blockCapacity, 32);
}

TEST_F(SubStreamTest, StartWithoutEncodedDataIsAnEmptyFile) {
    Host("notes.txt", "just text\nbegin nothing here\n\nend\n");
    // Position 0 and no flags stand in for a marker, as the text has none to offer: its "begin"
    // line carries no file mode. The open still succeeds, and the lack of data shows only in reads
    // and seeks.
    IoObject *io = Open(0, 0);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(ReadN(io, 100), "");
    EXPECT_EQ(Tell(io), 0u);
    EXPECT_EQ(Seek(io, 0, 0), VW_UUE_NO_INPUT);
    EXPECT_EQ(Seek(io, 2, 0), VW_UUE_NO_INPUT);
    // lastIndex is the length less one, so -1 means empty. No target can then be valid, which is
    // why seeking to offset 0 fails from either end while Tell still answers 0.
    EXPECT_EQ(Record(io)->lastIndex, -1);
    // Also from a position beyond the end of the host file.
    IoObject *beyond = Open(5000, 0);
    EXPECT_EQ(ReadN(beyond, 100), "");
}

TEST_F(SubStreamTest, DataEndingAtTheMimeBoundaryLeavesTheEpilogue) {
    // Two base64 parts: the first ends at the delimiter of the second.
    const std::string one = RandomBytes(3000, 15), two = RandomBytes(100, 16);
    // 3000 is a multiple of three, so the first part's base64 has no padding and only the
    // delimiter line can end it. The epilogue's YWJj is valid base64 for "abc" and would show up
    // as extra bytes if the closing delimiter were missed.
    std::string text =
        "From: a@example.com\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\n"
        "Content-Type: application/octet-stream; name=\"one.bin\"\n"
        "Content-Transfer-Encoding: base64\n\n" +
        vstest::JoinLines(vstest::Base64Lines(one)) +
        "--b1\nContent-Type: application/octet-stream; name=\"two.bin\"\n"
        "Content-Transfer-Encoding: base64\n\n" +
        vstest::JoinLines(vstest::Base64Lines(two)) + "--b1--\nepilogue YWJj\n";
    Host("mail.txt", text);
    ASSERT_EQ(Markers().size(), 2u);
    EXPECT_EQ(ReadRest(OpenMarker(0)), one);
    EXPECT_EQ(ReadRest(OpenMarker(1)), two);
}

/* ------------------------------------------------------------------
 * Information
 * ---------------------------------------------------------------- */

struct InfoCase {
    const char *beginName;  // empty: a base64 MIME part
    const char *baseName;
};

class SubStreamInfo : public SubStreamTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(SubStreamInfo, NamesKindAndTheRest) {
    const InfoCase c = GetParam();
    // The MIME part is named report.pdf, yet both names are expected to be empty: they come from a
    // begin line, which this wrapping lacks.
    const bool mime = c.beginName[0] == 0;
    Host("mail.txt", EncodedMail(mime ? Wrapping::Base64Boundary : Wrapping::Uuencode,
                                 RandomBytes(10, 1), mime ? "report.pdf" : c.beginName)
                         .text);
    IoObject *io = OpenMarker();
    char name[VW_UUE_NAME_SIZE];
    // The filler makes sure that an empty name passes only if the routine really wrote a
    // terminator.
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_BASE_NAME, name), 0);
    EXPECT_STREQ(name, c.baseName);
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_FULL_NAME, name), 0);
    EXPECT_STREQ(name, c.beginName);

    uint32_t kind = 0;
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_KIND, &kind), 0);
    EXPECT_EQ(kind, 2u);
    uint32_t untouched = 0x55555555;
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_NOT_SEEKABLE, &untouched), VW_UUE_NO_INFO);
    // Codes 15 and 0xFFFFFFFD return 0 but write nothing. A caller cannot tell from the 0 that an
    // answer was stored, so it should set its variable beforehand.
    EXPECT_EQ(io->getInfo(io, 15, &untouched), 0);
    EXPECT_EQ(io->getInfo(io, static_cast<uint32_t>(-3), &untouched), 0);
    EXPECT_EQ(untouched, 0x55555555u);
}

// Backslash, slash and colon all end the folder part, and the last of them counts. A separator in
// first place is kept, so "/photo.jpg" stays whole.
INSTANTIATE_TEST_SUITE_P(Names, SubStreamInfo,
                         ::testing::Values(InfoCase{"C:\\mail\\photo.jpg", "photo.jpg"},
                                           InfoCase{"/photo.jpg", "/photo.jpg"},
                                           InfoCase{"dir/sub:x.txt", "x.txt"},
                                           InfoCase{"plain.bin", "plain.bin"}, InfoCase{"", ""}));

TEST_F(SubStreamTest, LongestBeginNameFitsTheHostBuffer) {
    const std::string longName(400, 'n');
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, RandomBytes(10, 1), longName).text);
    IoObject *io = OpenMarker();
    // The 16 bytes past the host's buffer size are a guard: the 400-character name must be cut to
    // leave room for its terminator, and the first guard byte must stay '#'.
    std::vector<char> name(VW_UUE_NAME_SIZE + 16, '#');
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_FULL_NAME, name.data()), 0);
    EXPECT_EQ(std::strlen(name.data()), VW_UUE_NAME_SIZE - 1u);
    EXPECT_EQ(name[VW_UUE_NAME_SIZE], '#');
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_BASE_NAME, name.data()), 0);
    // The base name is written by a separate request, so the guard is checked again.
    EXPECT_EQ(name[VW_UUE_NAME_SIZE], '#');
}

}  // namespace
