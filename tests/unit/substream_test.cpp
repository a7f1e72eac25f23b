// Embedded files as sub-streams: a host reads a mail, takes the position and
// flags word of an encoded-block marker from the calls it received, opens the
// block with VwDoSpecial and reads the decoded bytes through the sub-stream's
// IoObject.  The data is encoded here, independently of the filter's
// decoders, and every check compares with the original bytes: per encoding
// and size, across part files, after seeks and after going back, with
// several sub-streams of one host stream, and under open and allocation
// faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "encoders.h"
#include "charinput/alloc.h"
#include "memory_io.h"
#include "session.h"
#include "substream/uuestream.h"
#include "vs_text/vs_text_api.h"

namespace {

using vstest::BreakPolicy;
using vstest::EncodedDocument;
using vstest::EncodedMail;
using vstest::MemoryFolder;
using vstest::MemoryIo;
using vstest::RandomBytes;
using vstest::RecordingHost;
using vstest::Session;
using vstest::SessionOptions;
using vstest::Wrapping;

// Size of one decoded block. The tests derive block numbers from it: byte 12288 is the first of
// block 3. It is unsigned, hence the casts where it is compared with the signed lastIndex.
constexpr uint32_t kBlock = 4096;

// What a host needs to open one embedded file: the position of the block's opening line and the
// flags word, whose low 16 bits are the encoding and whose high 16 bits are MIME flags.
struct Marker {
    uint32_t pos = 0;
    uint32_t flags = 0;
};

// Picks the block-start controls out of the recorded calls in the order they came, so index n is
// the n-th block the filter reported.
std::vector<Marker> MarkersOf(const std::vector<vstest::Call> &calls) {
    std::vector<Marker> found;
    for (const auto &c : calls)
        if (c.routine == VW_OUT_CONTROL && c.args[0] == VW_CONTROL_BLOCK_START)
            found.push_back({c.args[2], c.args[3]});
    return found;
}

// Everything left in the sub-stream, read in reads of `chunk` bytes.
std::string ReadRest(IoObject *io, uint32_t chunk = 65536) {
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        uint32_t got = 0xDEAD;
        EXPECT_EQ(io->read(io, buffer.data(), chunk, &got), 0);
        EXPECT_LE(got, chunk);
        // A count of 0 with a return value of 0 is how the end of the data is told. A count above
        // the chunk also stops the loop, since append would otherwise read past the buffer.
        if (got == 0 || got > chunk) break;
        out.append(buffer.data(), got);
    }
    return out;
}

std::string ReadN(IoObject *io, uint32_t n) {
    // Makes a single read and cuts the string to the bytes delivered, so a short result means the
    // data ended. The min keeps a wrong count from enlarging the string.
    std::string out(n, '\0');
    uint32_t got = 0xDEAD;
    EXPECT_EQ(io->read(io, out.data(), n, &got), 0);
    out.resize(std::min(got, n));
    return out;
}

uint32_t Tell(IoObject *io) {
    // The preset makes a tell that returns 0 without storing a position noticeable.
    uint32_t pos = 0xDEAD;
    EXPECT_EQ(io->tell(io, &pos), 0);
    return pos;
}

// Hands back the result unchecked, because many tests expect a failure. A negative offset travels
// as its unsigned bit pattern, so -1 is passed as 0xFFFFFFFF.
int32_t Seek(IoObject *io, uint16_t whence, int32_t offset) {
    return io->seek(io, whence, static_cast<uint32_t>(offset));
}

// Valid only while the IoObject sits at the very start of UueStream; the tests look into the
// record's fields through this cast.
UueStream *Record(IoObject *io) { return reinterpret_cast<UueStream *>(io); }

// A host stream in a folder of its own, read to its end, and the
// sub-streams opened over it; they are closed before the host stream.
class SubStreamTest : public ::testing::Test {
protected:
    // The file has to be in the folder before the session is made over it. Reading to the end is
    // what fills the recorded calls, so Markers() is meaningful only afterwards.
    void Host(const std::string &name, const std::string &text, SessionOptions options = {}) {
        folder.Add(name, text);
        session = std::make_unique<Session>(folder, name, VW_TYPE_TEXT_MAIL, options);
        session->ReadAll();
    }
    std::vector<Marker> Markers() const { return MarkersOf(session->host.calls); }

    // io starts as null and is listed for closing only if VwDoSpecial stored a stream, so callers
    // can test the result for a failed open.
    IoObject *Open(uint32_t pos, uint32_t flags) {
        IoObject *io = nullptr;
        VwDoSpecial(0, pos, &io, flags, 0, 0, session->proc);
        if (io != nullptr) open.push_back(io);
        return io;
    }
    IoObject *OpenMarker(size_t index = 0) {
        const auto markers = Markers();
        // An ASSERT macro cannot be used in a function that returns a value, so the check records
        // the failure and the next line returns null before the index is used.
        EXPECT_GT(markers.size(), index);
        if (markers.size() <= index) return nullptr;
        return Open(markers[index].pos, markers[index].flags);
    }
    void Close(IoObject *io) {
        // The stream leaves the list before it is closed, otherwise TearDown would close it a
        // second time.
        open.erase(std::remove(open.begin(), open.end(), io), open.end());
        EXPECT_EQ(io->close(io), 0);
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the session still exists while its sub-streams
        // close. The fault counter is global, and setting it to -1 keeps a planned failure from
        // reaching the next test.
        for (IoObject *io : open) io->close(io);
        open.clear();
        vs_text::fault::FailAllocationAfter(-1);
    }
    // The name is compared first, so nth counts down only on matches: with nth = 1 the first
    // object of that name is skipped and the second returned.
    const MemoryIo *Object(const std::string &name, int nth = 0) const {
        for (const auto &o : folder.objects())
            if (o->name == name && nth-- == 0) return o.get();
        return nullptr;
    }
    // Adds up over all objects of that name, so a file opened twice and closed each time gives 2.
    int Closes(const std::string &name) const {
        int n = 0;
        for (const auto &o : folder.objects())
            if (o->name == name) n += o->counts.close;
        return n;
    }

    // Members are destroyed in reverse order, so the session goes before the folder it was built
    // over. The raw pointers in open are closed by Close or TearDown, never by the vector.
    MemoryFolder folder;
    std::unique_ptr<Session> session;
    std::vector<IoObject *> open;
};

/* ------------------------------------------------------------------
 * Every encoding and size decodes to the original bytes
 * ---------------------------------------------------------------- */

struct DecodeCase {
    Wrapping wrapping;
    size_t size;
};

// Supplies the first half of a test's name. Only letters, digits and underscores are allowed
// there, which rules out a name such as "Base64-Single".
std::string WrappingName(Wrapping w) {
    switch (w) {
    case Wrapping::Uuencode:
        return "Uu";
    case Wrapping::Xxencode:
        return "Xx";
    case Wrapping::OwnTable:
        return "Table";
    case Wrapping::Base64Boundary:
        return "Base64Boundary";
    case Wrapping::Base64Single:
        return "Base64Single";
    }
    return "?";
}

// These three forms open with a begin line, which matters for empty data: they then yield no
// marker, while an empty base64 part still does.
bool IsLineEncoding(Wrapping w) {
    return w == Wrapping::Uuencode || w == Wrapping::Xxencode || w == Wrapping::OwnTable;
}

// Value expected in the low 16 bits of the marker's flags. Both base64 forms share 6 and differ
// only in the high bits.
uint16_t ExpectedEncoding(Wrapping w) {
    switch (w) {
    case Wrapping::Uuencode:
        return 2;
    case Wrapping::Xxencode:
        return 3;
    case Wrapping::OwnTable:
        return 4;
    default:
        return 6;
    }
}

class SubStreamDecode : public SubStreamTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(SubStreamDecode, BytesReadEqualTheOriginal) {
    const DecodeCase c = GetParam();
    // The seed depends on the size, so every size gets its own bytes, yet each run repeats them
    // exactly.
    const std::string data = RandomBytes(c.size, static_cast<uint32_t>(c.size) + 7);
    const EncodedDocument doc = EncodedMail(c.wrapping, data, "data.bin");
    Host("mail.txt", doc.text);

    const auto markers = Markers();
    IoObject *io = nullptr;
    if (c.size == 0 && IsLineEncoding(c.wrapping)) {
        // A begin line followed at once by the end opens no block; opened at
        // that line all the same, the sub-stream is an empty file.
        EXPECT_TRUE(markers.empty());
        // Without a marker there is no flags word to pass on, so the position comes from the
        // encoder and the flags are 0.
        io = Open(doc.openLinePos, 0);
    } else {
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].pos, doc.openLinePos);
        // The low half carries the encoding. The high half is compared exactly for a single-part
        // message, so a boundary bit set there by mistake would fail the test, while the boundary
        // form checks just its two bits.
        EXPECT_EQ(markers[0].flags & 0xFFFF, ExpectedEncoding(c.wrapping));
        if (c.wrapping == Wrapping::Base64Single) {
            EXPECT_EQ(markers[0].flags >> 16, 0x0100u);
        }
        if (c.wrapping == Wrapping::Base64Boundary) {
            EXPECT_EQ((markers[0].flags >> 16) & 0x0300, 0x0300u);  // MIME_PART, MIME_BOUNDARY
        }
        io = OpenMarker();
    }
    ASSERT_NE(io, nullptr);
    // 1000 does not divide 4096, so some reads cross a block boundary: the fifth takes bytes 4000
    // to 4999 and has to join blocks 0 and 1.
    EXPECT_EQ(ReadRest(io, 1000), data);
    EXPECT_EQ(Tell(io), data.size());
    EXPECT_EQ(ReadN(io, 10), "");

    // The end is the last decoded byte.
    if (data.empty()) {
        EXPECT_EQ(Seek(io, 2, 0), VW_UUE_NO_INPUT);
    } else {
        ASSERT_EQ(Seek(io, 2, 0), 0);
        // Offset 0 from the end is the last byte itself, not the position after it, so exactly one
        // byte is left to read.
        EXPECT_EQ(Tell(io), data.size() - 1);
        EXPECT_EQ(ReadN(io, 10), data.substr(data.size() - 1));
    }
    // Going back after the end decodes the same bytes again.
    ASSERT_EQ(Seek(io, 0, 0), data.empty() ? VW_UUE_NO_INPUT : 0);
    // This second pass uses large reads, each spanning up to 16 whole blocks, and must still give
    // the same bytes as the small ones.
    EXPECT_EQ(ReadRest(io, 65536), data);
}

// Five wrappings times eight sizes make 40 cases. 4095, 4096 and 4097 surround one block, 8192
// fills two exactly, 10000 ends inside the third, and 300000 needs 74 blocks, far more than the 16
// starts the table first has room for.
std::vector<DecodeCase> AllDecodeCases() {
    std::vector<DecodeCase> cases;
    for (Wrapping w : {Wrapping::Uuencode, Wrapping::Xxencode, Wrapping::OwnTable,
                       Wrapping::Base64Boundary, Wrapping::Base64Single})
        for (size_t size : {0, 1, 4095, 4096, 4097, 8192, 10000, 300000})
            cases.push_back({w, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EncodingsAndSizes, SubStreamDecode, ::testing::ValuesIn(AllDecodeCases()),
                         [](const auto &info) {
                             // Gives each case a readable name, such as Uu_4096.
                             return WrappingName(info.param.wrapping) + "_" +
                                    std::to_string(info.param.size);
                         });

TEST_F(SubStreamTest, CrLfLinesDecodeLikeLf) {
    // 5000 bytes reach into a second block, so the longer line ends are met on both sides of a
    // block boundary.
    const std::string data = RandomBytes(5000, 3);
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, data, "a.bin", "\r\n").text);
    EXPECT_EQ(ReadRest(OpenMarker()), data);
}

TEST_F(SubStreamTest, LastDataLineWithoutLineEndIsNotLost) {
    // A single-part base64 message whose file ends right after its last line.
    const std::string data = RandomBytes(1000, 4);
    // The final argument leaves off the last line end, so the end of the input has to complete the
    // line.
    Host("mail.txt", EncodedMail(Wrapping::Base64Single, data, "a.bin", "\n", false).text);
    EXPECT_EQ(ReadRest(OpenMarker()), data);
}

TEST_F(SubStreamTest, TableHeaderFarBeforeTheBlockIsFound) {
    // Many lines of text, one of them a table line that is no header, lie
    // before the table-encoded block; an uuencoded block follows it.
    const std::string first = RandomBytes(3000, 5), second = RandomBytes(200, 6);
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + " of the text\n";
    // The decoy starts with the word table and is followed by two lines, just like a real header
    // with its two alphabet halves. Taking it for one would garble the first block.
    text += "table of contents\nfirst\nsecond\n";
    text += EncodedMail(Wrapping::OwnTable, first, "first.bin").text;
    text += "\nmore text\n\n";
    text += EncodedMail(Wrapping::Uuencode, second, "second.bin").text;
    Host("mail.txt", text);
    ASSERT_EQ(Markers().size(), 2u);
    EXPECT_EQ(ReadRest(OpenMarker(0)), first);
    EXPECT_EQ(ReadRest(OpenMarker(1)), second);
}

TEST_F(SubStreamTest, EachTableBlockUsesTheTableBeforeIt) {
    // Two table-encoded blocks with different alphabets.
    const std::string other = "0123456789+-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::string first = RandomBytes(500, 7), second = RandomBytes(700, 8);
    // Builds a complete table-encoded block: the word table on a line of its own, the 64
    // characters in two lines of 32, then the begin line, the data in that alphabet and the end
    // line.
    auto block = [](const std::string &alphabet, const std::string &data) {
        return "table\n" + alphabet.substr(0, 32) + "\n" + alphabet.substr(32) +
               "\nbegin 644 x.bin\n" +
               vstest::JoinLines(vstest::LengthCharLines(data, alphabet.c_str())) + "end\n";
    };
    Host("mail.txt", "text\n" + block(vstest::kOwnTableAlphabet, first) + "between\n" +
                         block(other, second) + "after\n");
    const auto markers = Markers();
    ASSERT_EQ(markers.size(), 2u);
    // Exactly 4 means the table encoding with no MIME bits. The marker says nothing about which
    // table applies, so the sub-stream has to find that itself.
    EXPECT_EQ(markers[1].flags, 4u);
    // The later block is opened first and the earlier one after it, so neither can succeed by
    // using a table left over from the other.
    EXPECT_EQ(ReadRest(OpenMarker(1)), second);
    EXPECT_EQ(ReadRest(OpenMarker(0)), first);
}

/* ------------------------------------------------------------------
 * The record and the routine table
 * ---------------------------------------------------------------- */

TEST_F(SubStreamTest, FreshRecordHasTheRoutinesAndNothingDecoded) {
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
    // self must be the address that the cast handle gives, which ties the IoObject view and the
    // record together.
    EXPECT_EQ(uue->self, uue);
    EXPECT_EQ(uue->blockBuffer, nullptr);
    // Opening sets the scan up, with data mode on and the table loaded, but leaves the block cache
    // empty. The one-byte read further down allocates the buffer and makes block 0 the loaded one.
    EXPECT_EQ(uue->loadedBlock, 0xFFFF);
    EXPECT_EQ(uue->blockCount, 1);
    EXPECT_EQ(uue->scan.scanFlags & (vs_text::SCAN_IN_DATA | vs_text::SCAN_TABLE_LOADED),
              vs_text::SCAN_IN_DATA | vs_text::SCAN_TABLE_LOADED);
    EXPECT_EQ(uue->scan.encoding, 2);
    EXPECT_EQ(std::memcmp(uue->scan.decodeTable, GenInit, 128), 0);
    ReadN(io, 1);
    EXPECT_NE(uue->blockBuffer, nullptr);
    EXPECT_EQ(uue->loadedBlock, 0);
}

TEST_F(SubStreamTest, RoutineTableSlot18OpensTheSubStream) {
    const std::string data = RandomBytes(700, 2);
    Host("mail.txt", EncodedMail(Wrapping::Xxencode, data, "a.bin").text);
    VwRoutine table[VW_ROUTINE_TABLE_SLOTS] = {};
    VwGetRtns(table, 19);
    // The table stores a generic function pointer. It is compared in that form and turned back
    // into the real signature before the call.
    ASSERT_EQ(table[VW_SLOT_DO_SPECIAL], reinterpret_cast<VwRoutine>(&VwDoSpecial));
    auto doSpecial = reinterpret_cast<VwDoSpecialFn>(table[VW_SLOT_DO_SPECIAL]);
    IoObject *io = nullptr;
    doSpecial(0, Markers()[0].pos, &io, Markers()[0].flags, 0, 0, session->proc);
    ASSERT_NE(io, nullptr);
    // Listing the stream by hand lets TearDown close it, as this path does not go through Open.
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
    // Starts are recorded at 0, 4096 and 8192. The last block holds 1808 bytes and contains the
    // end, so no start is added after it.
    EXPECT_EQ(uue->blockCount, 3);
    EXPECT_EQ(uue->endFound, 1);
    EXPECT_EQ(uue->lastIndex, 9999);
    ASSERT_EQ(Seek(io, 0, 9999), 0);
    EXPECT_EQ(ReadN(io, 100), data.substr(9999));
    // The position reached by reading everything is 10000, but as a seek target that index is
    // already outside the data.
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
    // The third start, at 8192, was noted when block 1 became full. Finding no byte there sets the
    // end to 8191 without taking the start away again.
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
    // From position 1, where the read stopped, one step back lands on the only byte; a step of 1
    // back from the end would land on -1.
    EXPECT_EQ(Seek(io, 1, -1), 0);
    EXPECT_EQ(ReadN(io, 10), "Q");
    EXPECT_EQ(Seek(io, 2, 1), VW_UUE_NO_INPUT);
}

TEST_F(SubStreamTest, SeeksFromStartCurrentAndEnd) {
    const std::string data = RandomBytes(20000, 11);
    Host("mail.txt", EncodedMail(Wrapping::Xxencode, data, "a.bin").text);
    IoObject *io = OpenMarker();

    // Forward from the start of a fresh stream: decodes up to the target.
    ASSERT_EQ(Seek(io, 0, 13000), 0);
    // 13000 lies in block 3, so a fresh stream has to decode blocks 0 to 2 on the way and record
    // their starts.
    EXPECT_EQ(ReadN(io, 50), data.substr(13000, 50));
    EXPECT_EQ(Tell(io), 13050u);
    // Relative, backwards and forwards.
    ASSERT_EQ(Seek(io, 1, -5050), 0);
    // The target is 13050 - 5050 = 8000, two blocks back, and the read then runs forward again up
    // to byte 12999.
    EXPECT_EQ(ReadN(io, 5000), data.substr(8000, 5000));
    ASSERT_EQ(Seek(io, 1, 4000), 0);
    EXPECT_EQ(ReadN(io, 3), data.substr(17000, 3));
    // Any other whence counts from the start.
    ASSERT_EQ(Seek(io, 7, 100), 0);
    EXPECT_EQ(Tell(io), 100u);
    // From the end: offset 0 is the last byte.
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(Tell(io), 19999u);
    // 19999 - 19999 = 0 is the largest offset from the end that still works; 20000 is refused
    // further down.
    ASSERT_EQ(Seek(io, 2, 19999), 0);
    EXPECT_EQ(Tell(io), 0u);
    ASSERT_EQ(Seek(io, 2, 10), 0);
    EXPECT_EQ(ReadN(io, 100), data.substr(19989));

    // Outside the data: -4 and the position stays.
    ASSERT_EQ(Seek(io, 0, 1234), 0);
    // The six refused targets work out to either -1 or 20000, the first index on each side of the
    // data. The tell and the short read after them show that position and contents are unharmed.
    EXPECT_EQ(Seek(io, 0, -1), VW_UUE_NO_INPUT);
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
    // Looking for byte 50000 decodes all three blocks and so finds the end at 8999. The read from
    // the unchanged position 0 then has to return to block 0.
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
    // The result is 0 and the count is written, but neither the buffer nor the position changes.
    EXPECT_EQ(io->read(io, &byte, 0, &got), 0);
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
    // One buffer serves all blocks, so loadedBlock tells which one it holds: 3 here, and 0 after
    // the way back.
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
    // Blocks 0 to 14 are loaded, giving starts 0 to 15 and a full table. One more block adds the
    // 17th start, and the capacity goes from 16 to 32.
    ReadN(io, 14 * kBlock + 1);  // loading block k records the start of k + 1
    EXPECT_EQ(Record(io)->blockCount, 16);
    EXPECT_EQ(Record(io)->blockCapacity, 16);
    ReadN(io, kBlock);
    EXPECT_EQ(Record(io)->blockCount, 17);
    EXPECT_EQ(Record(io)->blockCapacity, 32);
}

TEST_F(SubStreamTest, StartWithoutEncodedDataIsAnEmptyFile) {
    Host("notes.txt", "just text\nbegin nothing here\n\nend\n");
    // Neither the position nor the flags point at an encoded block. Opening still gives a stream,
    // and the lack of data shows only when reading or seeking.
    IoObject *io = Open(0, 0);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(ReadN(io, 100), "");
    EXPECT_EQ(Tell(io), 0u);
    EXPECT_EQ(Seek(io, 0, 0), VW_UUE_NO_INPUT);
    EXPECT_EQ(Seek(io, 2, 0), VW_UUE_NO_INPUT);
    EXPECT_EQ(Record(io)->lastIndex, -1);
    // Also from a position beyond the end of the host file.
    IoObject *beyond = Open(5000, 0);
    EXPECT_EQ(ReadN(beyond, 100), "");
}

TEST_F(SubStreamTest, DataEndingAtTheMimeBoundaryLeavesTheEpilogue) {
    // Two base64 parts: the first ends at the delimiter of the second.
    const std::string one = RandomBytes(3000, 15), two = RandomBytes(100, 16);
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
    // The first stream must stop at the delimiter line, and the second must stop at the closing
    // one even though base64 letters follow in the epilogue.
    EXPECT_EQ(ReadRest(OpenMarker(0)), one);
    EXPECT_EQ(ReadRest(OpenMarker(1)), two);
}

/* ------------------------------------------------------------------
 * Information
 * ---------------------------------------------------------------- */

struct InfoCase {
    const char *beginName;  // empty: a base64 MIME part
    // Short name expected for beginName. The cases cover cuts at a backslash and at a colon, and a
    // leading slash that is kept.
    const char *baseName;
};

class SubStreamInfo : public SubStreamTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(SubStreamInfo, NamesKindAndTheRest) {
    const InfoCase c = GetParam();
    // For the MIME case the encoder is given report.pdf, but the expected names stay empty: the
    // queries report the name of a begin line, and here there is none.
    const bool mime = c.beginName[0] == 0;
    Host("mail.txt", EncodedMail(mime ? Wrapping::Base64Boundary : Wrapping::Uuencode,
                                 RandomBytes(10, 1), mime ? "report.pdf" : c.beginName)
                         .text);
    IoObject *io = OpenMarker();
    char name[VW_UUE_NAME_SIZE];
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_BASE_NAME, name), 0);
    EXPECT_STREQ(name, c.baseName);
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_FULL_NAME, name), 0);
    EXPECT_STREQ(name, c.beginName);

    uint32_t kind = 0;
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_KIND, &kind), 0);
    EXPECT_EQ(kind, 2u);
    // The same pattern goes through three queries. Codes 15 and -3 return 0 without storing
    // anything, so a return value of 0 alone does not mean that the output was filled.
    uint32_t untouched = 0x55555555;
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_NOT_SEEKABLE, &untouched), VW_UUE_NO_INFO);
    EXPECT_EQ(io->getInfo(io, 15, &untouched), 0);
    EXPECT_EQ(io->getInfo(io, static_cast<uint32_t>(-3), &untouched), 0);
    EXPECT_EQ(untouched, 0x55555555u);
}

INSTANTIATE_TEST_SUITE_P(Names, SubStreamInfo,
                         ::testing::Values(InfoCase{"C:\\mail\\photo.jpg", "photo.jpg"},
                                           InfoCase{"/photo.jpg", "/photo.jpg"},
                                           InfoCase{"dir/sub:x.txt", "x.txt"},
                                           InfoCase{"plain.bin", "plain.bin"}, InfoCase{"", ""}));

TEST_F(SubStreamTest, LongestBeginNameFitsTheHostBuffer) {
    const std::string longName(400, 'n');
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, RandomBytes(10, 1), longName).text);
    IoObject *io = OpenMarker();
    // The guard bytes are not renewed between the two queries, so a write past the buffer by
    // either one would be seen.
    std::vector<char> name(VW_UUE_NAME_SIZE + 16, '#');
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_FULL_NAME, name.data()), 0);
    EXPECT_EQ(std::strlen(name.data()), VW_UUE_NAME_SIZE - 1u);
    EXPECT_EQ(name[VW_UUE_NAME_SIZE], '#');
    EXPECT_EQ(io->getInfo(io, VW_UUE_INFO_BASE_NAME, name.data()), 0);
    EXPECT_EQ(name[VW_UUE_NAME_SIZE], '#');
}

/* ------------------------------------------------------------------
 * Part files
 * ---------------------------------------------------------------- */

// Uuencoded data split over file01.txt, file02.txt and file03.txt: the
// first holds 200 lines (9000 bytes), the second 250 (11250 bytes), the
// third the rest and the end; text lines around and between.
class PartFiles : public SubStreamTest {
protected:
    void SetUp() override {
        data = RandomBytes(30000, 21);
        const auto lines = vstest::LengthCharLines(data, vstest::kUuAlphabet);
        // Takes lines from up to but not including to. The ranges 0-200, 200-450 and 450 to the
        // end therefore lose and repeat nothing.
        auto part = [&](size_t from, size_t to) {
            return vstest::JoinLines(
                std::vector<std::string>(lines.begin() + from, lines.begin() + to));
        };
        // The numbered files must exist before a sub-stream is opened, as opening already tests
        // for the next one. Each starts with plain text that has to be skipped before the data
        // goes on.
        folder.Add("file02.txt", "part two of three\n\n" + part(200, 450));
        folder.Add("file03.txt",
                   "part three of three\n" + part(450, lines.size()) + "end\n\nthat is all\n");
        // The host file stops after its 200th data line without an end line, which is what makes
        // the reader look for file02.
        Host("file01.txt",
             "From: a@example.com\nSubject: parts\n\nhere it comes\n\nbegin 644 big.bin\n" +
                 part(0, 200));
    }
    // The original bytes. At 45 per line, file02 covers 9000 to 20249 and file03 goes from 20250
    // to 29999.
    std::string data;
};

TEST_F(PartFiles, DataContinuesInTheNumberedFiles) {
    IoObject *io = OpenMarker();
    ASSERT_NE(io, nullptr);
    const UueStream *uue = Record(io);
    EXPECT_EQ(uue->partNumber, 1);
    // Each digit of the number is replaced by the byte FD, so the width of two digits is kept for
    // the names built from it.
    EXPECT_STREQ(uue->nameTemplate, "file\xFD\xFD.txt");
    EXPECT_EQ(ReadRest(io, 3000), data);
    ASSERT_EQ(uue->fileCount, 3);
    EXPECT_STREQ(uue->fileNames[0], "file01.txt");
    EXPECT_STREQ(uue->fileNames[1], "file02.txt");
    EXPECT_STREQ(uue->fileNames[2], "file03.txt");
    // Block 2 begins in file01 and runs into file02; block 3 begins in file02.
    EXPECT_EQ(uue->blockStarts[2].file, 0);
    // The value is an index into fileNames, not a part number. Block 3 starts at 12288, inside
    // file02; block 5 starts at 20480, just past the 20250 where file03 takes over.
    EXPECT_EQ(uue->blockStarts[3].file, 1);
    EXPECT_EQ(uue->blockStarts[5].file, 2);
    EXPECT_EQ(folder.OpenCount("file02.txt"), 2);  // the template's test, then the data
    EXPECT_EQ(folder.OpenCount("file03.txt"), 1);
    EXPECT_EQ(folder.OpenAttempts("file04.txt"), 0);  // the end line came first
    EXPECT_EQ(folder.OpenObjects(), 1);               // file03 is being read
}

TEST_F(PartFiles, GoingBackReadsEachBlockFromItsOwnFile) {
    IoObject *io = OpenMarker();
    ASSERT_EQ(Seek(io, 0, 3 * kBlock), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(3 * kBlock, kBlock));
    // Block 3 lies wholly in file02, so that file is still current after exactly one block has
    // been read.
    EXPECT_EQ(Record(io)->currentFile, 1);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(0, kBlock));
    EXPECT_EQ(Record(io)->currentFile, 0);
    // Returning to block 0 closed file02; the host's own input is not part of this count.
    EXPECT_EQ(folder.OpenObjects(), 0);
    ASSERT_EQ(Seek(io, 0, 3 * kBlock), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(3 * kBlock, kBlock));
    EXPECT_EQ(Record(io)->currentFile, 1);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    EXPECT_EQ(ReadRest(io), data);
    // After the end (read in file03) and back again: block 2 runs from file01
    // into file02 as the first time, not into a file named after a later
    // part number.
    ASSERT_EQ(Seek(io, 0, 2 * kBlock), 0);
    EXPECT_EQ(ReadN(io, kBlock), data.substr(2 * kBlock, kBlock));
    EXPECT_EQ(Record(io)->currentFile, 1);
    // Entering file02 again reuses its entry, so the list of names does not grow with repeated
    // passes.
    EXPECT_EQ(Record(io)->fileCount, 3);
    EXPECT_EQ(folder.OpenAttempts("file04.txt"), 0);
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(ReadN(io, 5), data.substr(29999));
}

TEST_F(PartFiles, CloseReleasesThePartFileAndNeverTheHost) {
    IoObject *io = OpenMarker();
    // 12000 is past the 9000 bytes of the host file but short of byte 12288, so the stream stands
    // in file02 with block 2 loaded.
    ReadN(io, 12000);  // into file02
    ASSERT_EQ(Record(io)->currentFile, 1);
    ASSERT_EQ(folder.OpenObjects(), 1);
    Close(io);
    EXPECT_EQ(folder.OpenObjects(), 0);
    EXPECT_EQ(Closes("file02.txt"), 2);  // the template's test, then the reading
    // The host's input belongs to the session, so closing a sub-stream must leave it open.
    EXPECT_FALSE(session->io->closed);
    EXPECT_EQ(session->io->counts.close, 0);
}

TEST_F(PartFiles, PartFileThatCannotBeReopenedEndsTheData) {
    IoObject *io = OpenMarker();
    EXPECT_EQ(ReadRest(io), data);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    // The fault hits the next open only. Being back at block 0, the stream has to reopen file02
    // once it passes byte 8999.
    folder.failOpenAt = folder.opens + 1;  // file02 cannot be opened again
    EXPECT_EQ(ReadRest(io), data.substr(0, 9000));
    // The end was already known as 29999 and is now moved down to the last byte that could be
    // read, so seeks from the end follow the new value.
    EXPECT_EQ(Record(io)->lastIndex, 8999);
    // The scan must go back to the host's input, since no part file is open that it could read
    // from.
    EXPECT_EQ(Record(io)->scan.input, Record(io)->hostInput);
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(Tell(io), 8999u);
    EXPECT_EQ(folder.OpenObjects(), 0);
}

TEST_F(PartFiles, BlockInAPartFileThatCannotBeReopened) {
    IoObject *io = OpenMarker();
    EXPECT_EQ(ReadRest(io), data);
    ASSERT_EQ(Seek(io, 0, 0), 0);
    ReadN(io, 10);                          // back in the host file
    // The seek succeeds from what is already known about block 4. The file itself is opened only
    // by the read, which is why the fault is set after the seek.
    ASSERT_EQ(Seek(io, 0, 4 * kBlock), 0);  // block 4 begins in file02
    folder.failOpenAt = folder.opens + 1;
    EXPECT_EQ(ReadN(io, 100), "");
    // The data now ends just before the block that could not be loaded: 4 * 4096 - 1 = 16383.
    EXPECT_EQ(Record(io)->lastIndex, static_cast<int32_t>(4 * kBlock - 1));
    EXPECT_EQ(Record(io)->scan.input, Record(io)->hostInput);
    ASSERT_EQ(Seek(io, 0, 100), 0);
    // Blocks 2 and 3 need file02 as well, and they can be read because this later open succeeds.
    EXPECT_EQ(ReadRest(io), data.substr(100, 4 * kBlock - 100));
}

TEST_F(SubStreamTest, MissingNextFileEndsTheDataWithTheHostFile) {
    const std::string data = RandomBytes(90, 1);
    // A file with number 3 exists, but the run is broken at 2, and the gap must not be jumped.
    folder.Add("file03.txt", "begin 644 other\n");
    Host("file01.txt", "begin 644 a.bin\n" +
                           vstest::JoinLines(vstest::LengthCharLines(data, vstest::kUuAlphabet)));
    IoObject *io = OpenMarker();
    EXPECT_STREQ(Record(io)->nameTemplate, "file01.txt");  // no run had a successor
    EXPECT_EQ(Record(io)->partNumber, 0);
    EXPECT_EQ(ReadRest(io), data);
    // One attempt, made while opening. With no template the end of the host file is final, so
    // reading tries no further name.
    EXPECT_EQ(folder.openLog, std::vector<std::string>{"file02.txt"});
}

/* ------------------------------------------------------------------
 * Several sub-streams of one host stream
 * ---------------------------------------------------------------- */

std::string TwoAttachmentMail(const std::string &a, const std::string &b) {
    // The two attachments use different encodings, so state leaking from one stream to the other
    // would spoil the decoded bytes.
    return EncodedMail(Wrapping::Uuencode, a, "a.bin").text + "\nbetween\n\n" +
           EncodedMail(Wrapping::Xxencode, b, "b.bin").text + "\nlast words\n";
}

TEST_F(SubStreamTest, SubStreamsBetweenChunksLeaveTheHostReadUnchanged) {
    const std::string a = RandomBytes(9000, 31), b = RandomBytes(5000, 32);
    const std::string text = TwoAttachmentMail(a, b);
    SessionOptions chunked;
    chunked.policy = BreakPolicy::AlwaysOne;
    // This session reads the same mail with the same options but opens no sub-stream. Its rendered
    // calls are what the disturbed session must match.
    Session reference(text, VW_TYPE_TEXT_MAIL, chunked);
    reference.ReadAll();
    const std::string expected = reference.host.Render();

    folder.Add("mail.txt", text);
    session = std::make_unique<Session>(folder, "mail.txt", VW_TYPE_TEXT_MAIL, chunked);
    std::vector<IoObject *> streams;
    size_t markersSeen = 0;
    // The limit only guards against a session that never reports its end.
    for (int reads = 0; reads < 10000; ++reads) {
        session->Read();
        const auto markers = Markers();
        if (markers.size() > markersSeen) {
            markersSeen = markers.size();
            // Sub-streams read through the host's input, so its state is saved before the first
            // access and restored after the last. Otherwise the next host read would not go on
            // where it stopped.
            const auto saved = session->Save();
            streams.push_back(Open(markers.back().pos, markers.back().flags));
            // Interleaved reads of every stream opened so far.
            for (size_t i = 0; i < streams.size(); ++i) {
                const std::string &want = i == 0 ? a : b;
                ASSERT_EQ(Seek(streams[i], 0, 0), 0);
                // 4000 bytes stay inside block 0. The second loop then continues each stream at
                // its own position after the other one has used the shared input.
                EXPECT_EQ(ReadN(streams[i], 4000), want.substr(0, 4000));
            }
            for (size_t i = 0; i < streams.size(); ++i)
                EXPECT_EQ(ReadRest(streams[i]), (i == 0 ? a : b).substr(4000));
            ASSERT_EQ(session->Restore(saved), 0);
        }
        if (session->lastReadEnded) break;
    }
    ASSERT_EQ(streams.size(), 2u);
    for (IoObject *io : streams) Close(io);
    EXPECT_EQ(session->host.Render(), expected);
}

TEST_F(SubStreamTest, SameBlockOpenedTwiceReadsIndependently) {
    const std::string data = RandomBytes(12000, 33);
    Host("mail.txt", EncodedMail(Wrapping::OwnTable, data, "t.bin").text);
    IoObject *first = OpenMarker();
    IoObject *second = OpenMarker();
    std::string a, b;
    for (int i = 0; i < 12; ++i) {
        // The two streams take turns every 1000 bytes over the same host data, so each needs its
        // own position, table and block buffer.
        a += ReadN(first, 1000);
        b += ReadN(second, 1000);
    }
    EXPECT_EQ(a, data);
    EXPECT_EQ(b, data);
    Close(first);
    // Closing the first stream must not release anything the second one still uses.
    EXPECT_EQ(ReadN(second, 10), "");
    ASSERT_EQ(Seek(second, 0, 11990), 0);
    EXPECT_EQ(ReadN(second, 10), data.substr(11990));
}

/* ------------------------------------------------------------------
 * Faults
 * ---------------------------------------------------------------- */

TEST_F(SubStreamTest, RecordThatCannotBeAllocatedBailsOut) {
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, "abc", "a.bin").text);
    const Marker m = Markers()[0];
    // Clearing the earlier calls leaves just those of the failed open to be rendered.
    session->host.Clear();
    // An address that is only compared, never followed. It shows that a failed open does not store
    // anything in the caller's pointer, not even null; Open() could not tell, as it starts from
    // null.
    auto *sentinel = reinterpret_cast<IoObject *>(0x1234);
    IoObject *io = sentinel;
    vs_text::fault::FailAllocationAfter(0);
    VwDoSpecial(0, m.pos, &io, m.flags, 0, 0, session->proc);
    EXPECT_EQ(io, sentinel);
    EXPECT_EQ(session->host.Render(), "BAIL(0)");
}

TEST_F(SubStreamTest, HostStreamWithoutInputGivesNoInput) {
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, "abc", "a.bin").text);
    // The marker is fetched while the session is still open, because the position and flags are
    // needed after it is closed.
    const Marker m = Markers()[0];
    session->Close();  // the host stream's input is gone
    IoObject *io = Open(m.pos, m.flags);
    ASSERT_NE(io, nullptr);
    char buffer[4];
    uint32_t got = 77, pos = 77;
    // Opening works without an input, but read, seek and tell all refuse, and the preset 77 shows
    // that they leave their outputs alone.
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
    // after is the number of allocations that still succeed: 0 fails the record, 1 the file name
    // entry, 2 the first block start.
    IoObject *OpenFailing(long after) {
        vs_text::fault::FailAllocationAfter(after);
        return OpenMarker();
    }
};

TEST_F(PartFileAllocations, OpenAllocatesThreeTimes) {
    // The host session has already allocated, so the count has to restart here to cover the
    // sub-stream alone.
    vs_text::fault::ResetAllocationCount();
    IoObject *io = OpenMarker();
    EXPECT_EQ(vs_text::fault::AllocationCount(), 3);
    ReadN(io, 1);
    EXPECT_EQ(vs_text::fault::AllocationCount(), 4);
    // Position 1 plus 10000 passes byte 9000, so this read enters file02 and adds its two
    // allocations to the four so far.
    ReadN(io, 10000);
    EXPECT_EQ(vs_text::fault::AllocationCount(), 6);
}

TEST_F(PartFileAllocations, FileNamesAtOpenMeansNoPartFiles) {
    IoObject *io = OpenFailing(1);
    ASSERT_NE(io, nullptr);
    // Without an entry for the host file the template is cleared, although the test for file02 had
    // found it. The data then ends with the host's 9000 bytes.
    EXPECT_STREQ(Record(io)->nameTemplate, "");
    EXPECT_EQ(ReadRest(io), data.substr(0, 9000));
    EXPECT_EQ(folder.OpenAttempts("file02.txt"), 1);  // the template's test only
}

TEST_F(PartFileAllocations, FirstBlockStartAtOpenMeansEmpty) {
    IoObject *io = OpenFailing(2);
    ASSERT_NE(io, nullptr);
    // No start means there is nowhere to begin decoding, so the stream behaves as an empty file
    // and does not fail to open.
    EXPECT_EQ(Record(io)->blockCount, 0);
    EXPECT_EQ(ReadRest(io), "");
    EXPECT_EQ(Seek(io, 2, 0), VW_UUE_NO_INPUT);
}

TEST_F(PartFileAllocations, BlockBufferMeansNoData) {
    IoObject *io = OpenMarker();
    // Set after opening, so the next allocation is the block buffer. The stream then counts as
    // having no data, and later seeks and reads find none either.
    vs_text::fault::FailAllocationAfter(0);
    EXPECT_EQ(ReadRest(io), "");
    EXPECT_EQ(Record(io)->blockBuffer, nullptr);
    EXPECT_EQ(Seek(io, 0, 0), VW_UUE_NO_INPUT);
    EXPECT_EQ(ReadRest(io), "");
}

TEST_F(PartFileAllocations, PartCharStreamEndsTheDataWithTheHostFile) {
    IoObject *io = OpenMarker();
    // This read uses up the block buffer's allocation, so the next one to fail is the CharStream
    // for file02.
    ReadN(io, 1);
    vs_text::fault::FailAllocationAfter(0);
    EXPECT_EQ(ReadRest(io), data.substr(1, 8999));
    EXPECT_EQ(folder.OpenObjects(), 0);  // the opened file02 was closed again
    EXPECT_EQ(Record(io)->fileCount, 1);
}

TEST_F(PartFileAllocations, PartFileNameEntryEndsTheDataWithTheHostFile) {
    IoObject *io = OpenMarker();
    ReadN(io, 1);
    // One allocation passes, the CharStream, and the name entry after it fails. Both the stream
    // and the opened file then have to be given up again.
    vs_text::fault::FailAllocationAfter(1);
    EXPECT_EQ(ReadRest(io), data.substr(1, 8999));
    EXPECT_EQ(folder.OpenObjects(), 0);
    EXPECT_EQ(Record(io)->fileCount, 1);
}

TEST_F(SubStreamTest, BlockStartsThatCannotGrowEndTheDataAtTheFullBlocks) {
    const std::string data = RandomBytes(20 * kBlock, 34);
    Host("mail.txt", EncodedMail(Wrapping::Base64Single, data, "a.bin").text);
    IoObject *io = OpenMarker();
    // Loading blocks 0 to 14 leaves 16 starts and a full table, so loading block 15 is what asks
    // for more room.
    ReadN(io, 15 * kBlock);
    vs_text::fault::FailAllocationAfter(0);  // the 17th start
    // Block 15 is complete and still delivered. Only its successor has no recorded start, so the
    // data ends at 16 * 4096 - 1 = 65535.
    EXPECT_EQ(ReadRest(io), data.substr(15 * kBlock, kBlock));
    EXPECT_EQ(Record(io)->lastIndex, static_cast<int32_t>(16 * kBlock - 1));
    ASSERT_EQ(Seek(io, 2, 0), 0);
    EXPECT_EQ(Tell(io), 16 * kBlock - 1);
}

// Every allocation of a whole session failing in turn: the stream bails
// out or delivers a prefix of the data, never anything else, and leaves
// nothing open.
TEST_F(PartFileAllocations, EveryAllocationFailingInTurn) {
    // Two full passes with a return to the start between them, so allocations made when part files
    // are opened again are covered too.
    auto scenario = [&](IoObject *io, std::string *first, std::string *second) {
        *first = ReadRest(io, 5000);
        Seek(io, 0, 0);
        *second = ReadRest(io, 7000);
        Close(io);
    };
    // Copied before the loop, as clearing the host's calls below also removes the markers.
    const Marker m = Markers()[0];
    vs_text::fault::ResetAllocationCount();
    std::string first, second;
    scenario(Open(m.pos, m.flags), &first, &second);
    const long total = vs_text::fault::AllocationCount();
    ASSERT_EQ(first, data);
    ASSERT_EQ(second, data);
    // Opening takes 3 allocations, the block buffer 1 and each of the two part files 2, which
    // makes 8 in the first pass alone.
    ASSERT_GE(total, 8);

    for (long k = 0; k < total; ++k) {
        SCOPED_TRACE(k);
        session->host.Clear();
        vs_text::fault::FailAllocationAfter(k);
        IoObject *io = Open(m.pos, m.flags);
        // Allocation 0 is the record itself, so there is no stream to run. Skipping the reset at
        // the end of the loop does no harm, because the next round sets the counter anew.
        if (k == 0) {
            EXPECT_EQ(io, nullptr);
            EXPECT_EQ(session->host.Render(), "BAIL(0)");
            continue;
        }
        ASSERT_NE(io, nullptr);
        scenario(io, &first, &second);
        EXPECT_EQ(first, data.substr(0, first.size()));
        EXPECT_EQ(second, data.substr(0, second.size()));
        // The failure may strike in either pass, so only the shorter result is certain to have
        // lost data.
        EXPECT_LT(std::min(first.size(), second.size()), data.size());
        EXPECT_EQ(folder.OpenObjects(), 0);
        EXPECT_FALSE(session->io->closed);
        vs_text::fault::FailAllocationAfter(-1);
    }
}

TEST_F(SubStreamTest, OverlongHostNameLooksForNoPartFiles) {
    // 294 letters and "07.txt" make 300 characters. The file with number 08 does exist, so only
    // the length of the name can keep it from being found.
    const std::string name = std::string(294, 'm') + "07.txt";
    folder.Add(std::string(294, 'm') + "08.txt", "begin 644 x\n");
    const std::string data = RandomBytes(500, 35);
    Host(name, EncodedMail(Wrapping::Uuencode, data, "a.bin").text);
    IoObject *io = OpenMarker();
    EXPECT_STREQ(Record(io)->nameTemplate, "");
    // Not even the host file is entered in the list, yet its own data decodes in full.
    EXPECT_EQ(Record(io)->fileCount, 0);
    EXPECT_EQ(ReadRest(io), data);
    EXPECT_TRUE(folder.openLog.empty());
}

}  // namespace
