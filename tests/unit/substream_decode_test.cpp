// Embedded files read through the sub-stream decode to the original bytes:
// every encoding and size, line-end variants, table headers met before the
// block, and several sub-streams of one host stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "substream_fixture.h"

namespace {

using namespace vstest;

/* ------------------------------------------------------------------
 * Every encoding and size decodes to the original bytes
 * ---------------------------------------------------------------- */

struct DecodeCase {
    Wrapping wrapping;
    // Length before encoding. Plus 7 it also seeds RandomBytes, which gives each size its own
    // data.
    size_t size;
};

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
    // A question mark is not allowed in a GoogleTest name, so a wrapping without a case above
    // stops the run when the tests are registered.
    return "?";
}

// These three put a begin line before data lines that each start with a length character. An empty
// file leaves no data line between begin and end, which is why the decode test treats that case
// apart.
bool IsLineEncoding(Wrapping w) {
    return w == Wrapping::Uuencode || w == Wrapping::Xxencode || w == Wrapping::OwnTable;
}

uint16_t ExpectedEncoding(Wrapping w) {
    switch (w) {
    case Wrapping::Uuencode:
        return 2;
    case Wrapping::Xxencode:
        return 3;
    case Wrapping::OwnTable:
        return 4;
    default:
        // Both base64 wrappings share one code in the low 16 bits of the marker's flags; the high
        // 16 bits tell them apart.
        return 6;
    }
}

// SubStreamTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SubStreamDecode : public SubStreamTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(SubStreamDecode, BytesReadEqualTheOriginal) {
    const DecodeCase c = GetParam();
    const std::string data = RandomBytes(c.size, static_cast<uint32_t>(c.size) + 7);
    const EncodedDocument doc = EncodedMail(c.wrapping, data, "data.bin");
    Host("mail.txt", doc.text);

    const auto markers = Markers();
    IoObject *io = nullptr;
    if (c.size == 0 && IsLineEncoding(c.wrapping)) {
        // A begin line followed at once by the end opens no block; opened at
        // that line all the same, the sub-stream is an empty file.
        EXPECT_TRUE(markers.empty());
        io = Open(doc.openLinePos, 0);
    } else {
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].position, doc.openLinePos);
        EXPECT_EQ(markers[0].flags & 0xFFFF, ExpectedEncoding(c.wrapping));
        if (c.wrapping == Wrapping::Base64Single) {
            // Compared whole, so the second bit expected for the boundary form, 0x0200, must be
            // absent here. The boundary check below masks with 0x0300 and leaves other bits open.
            EXPECT_EQ(markers[0].flags >> 16, 0x0100u);
        }
        if (c.wrapping == Wrapping::Base64Boundary) {
            EXPECT_EQ((markers[0].flags >> 16) & 0x0300, 0x0300u);  // MIME_PART, MIME_BOUNDARY
        }
        io = OpenMarker();
    }
    ASSERT_NE(io, nullptr);
    // 1000 does not divide 4096, so reads straddle its multiples: the fifth one covers bytes 4000
    // to 4999.
    EXPECT_EQ(ReadRest(io, 1000), data);
    // Tell counts decoded bytes, not positions in the host text.
    EXPECT_EQ(Tell(io), data.size());
    EXPECT_EQ(ReadN(io, 10), "");

    // The end is the last decoded byte.
    if (data.empty()) {
        // An empty file has no last byte to stand on, so the seek reports no input; the seek to 0
        // further down does the same.
        EXPECT_EQ(Seek(io, 2, 0), VW_UUE_NO_INPUT);
    } else {
        ASSERT_EQ(Seek(io, 2, 0), 0);
        // Unlike fseek with SEEK_END, this does not land past the data. For 4097 bytes Tell gives
        // 4096, and the read of 10 returns a single byte.
        EXPECT_EQ(Tell(io), data.size() - 1);
        EXPECT_EQ(ReadN(io, 10), data.substr(data.size() - 1));
    }
    // Going back after the end decodes the same bytes again.
    ASSERT_EQ(Seek(io, 0, 0), data.empty() ? VW_UUE_NO_INPUT : 0);
    EXPECT_EQ(ReadRest(io, 65536), data);
}

std::vector<DecodeCase> AllDecodeCases() {
    std::vector<DecodeCase> cases;
    // Sizes 4095, 4096 and 4097 end just before, on and just after a multiple of 4096. 300000 is
    // 73 times 4096 plus 992, a long run with a partial end.
    for (Wrapping w : {Wrapping::Uuencode, Wrapping::Xxencode, Wrapping::OwnTable,
                       Wrapping::Base64Boundary, Wrapping::Base64Single})
        for (size_t size : {0, 1, 4095, 4096, 4097, 8192, 10000, 300000})
            cases.push_back({w, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EncodingsAndSizes, SubStreamDecode, ::testing::ValuesIn(AllDecodeCases()),
                         [](const auto &info) {
                             return WrappingName(info.param.wrapping) + "_" +
                                    std::to_string(info.param.size);
                         });

TEST_F(SubStreamTest, CrLfLinesDecodeLikeLf) {
    const std::string data = RandomBytes(5000, 3);
    Host("mail.txt", EncodedMail(Wrapping::Uuencode, data, "a.bin", "\r\n").text);
    EXPECT_EQ(ReadRest(OpenMarker()), data);
}

TEST_F(SubStreamTest, LastDataLineWithoutLineEndIsNotLost) {
    // A single-part base64 message whose file ends right after its last line.
    const std::string data = RandomBytes(1000, 4);
    // The last argument leaves off the final line end. 1000 bytes are 333 groups of three and one
    // byte over, so a dropped tail would already show in the last padded group.
    Host("mail.txt", EncodedMail(Wrapping::Base64Single, data, "a.bin", "\n", false).text);
    EXPECT_EQ(ReadRest(OpenMarker()), data);
}

TEST_F(SubStreamTest, TableHeaderFarBeforeTheBlockIsFound) {
    // Many lines of text, one of them a table line that is no header, lie
    // before the table-encoded block; an uuencoded block follows it.
    const std::string first = RandomBytes(3000, 5), second = RandomBytes(200, 6);
    std::string text;
    // Adds 64890 bytes in all, so the table header lies far from the start of the file.
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + " of the text\n";
    // Begins with the word table, but the next two lines have 5 and 6 characters where a real
    // header has two halves of 32.
    text += "table of contents\nfirst\nsecond\n";
    text += EncodedMail(Wrapping::OwnTable, first, "first.bin").text;
    text += "\nmore text\n\n";
    text += EncodedMail(Wrapping::Uuencode, second, "second.bin").text;
    Host("mail.txt", text);
    ASSERT_EQ(Markers().size(), 2u);
    // The marker passes on just a position and flags, so the open has to find the table in the
    // text before the begin line by itself.
    EXPECT_EQ(ReadRest(OpenMarker(0)), first);
    EXPECT_EQ(ReadRest(OpenMarker(1)), second);
}

TEST_F(SubStreamTest, EachTableBlockUsesTheTableBeforeIt) {
    // Two table-encoded blocks with different alphabets.
    const std::string other = "0123456789+-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::string first = RandomBytes(500, 7), second = RandomBytes(700, 8);
    // Writes the 64-character alphabet as two lines of 32 after the table line, then a begin block
    // encoded with that alphabet.
    auto block = [](const std::string &alphabet, const std::string &data) {
        return "table\n" + alphabet.substr(0, 32) + "\n" + alphabet.substr(32) +
               "\nbegin 644 x.bin\n" +
               vstest::JoinLines(vstest::LengthCharLines(data, alphabet.c_str())) + "end\n";
    };
    Host("mail.txt", "text\n" + block(vstest::kOwnTableAlphabet, first) + "between\n" +
                         block(other, second) + "after\n");
    const auto markers = Markers();
    ASSERT_EQ(markers.size(), 2u);
    // Code 4 with nothing in the high 16 bits, as this block is in no MIME part.
    EXPECT_EQ(markers[1].flags, 4u);
    // Read in reverse order on purpose: two headers precede the second block and the nearer one
    // must win, and the first block must then not inherit the table just used.
    EXPECT_EQ(ReadRest(OpenMarker(1)), second);
    EXPECT_EQ(ReadRest(OpenMarker(0)), first);
}

/* ------------------------------------------------------------------
 * Several sub-streams of one host stream
 * ---------------------------------------------------------------- */

std::string TwoAttachmentMail(const std::string &a, const std::string &b) {
    // The two blocks differ in encoding, so a sub-stream that picked up the other's decoding state
    // would give wrong bytes.
    return EncodedMail(Wrapping::Uuencode, a, "a.bin").text + "\nbetween\n\n" +
           EncodedMail(Wrapping::Xxencode, b, "b.bin").text + "\nlast words\n";
}

TEST_F(SubStreamTest, SubStreamsBetweenChunksLeaveTheHostReadUnchanged) {
    const std::string a = RandomBytes(9000, 31), b = RandomBytes(5000, 32);
    const std::string text = TwoAttachmentMail(a, b);
    SessionOptions chunked;
    chunked.policy = BreakPolicy::AlwaysOne;
    // Reads the same text under the same policy but opens no sub-stream; its host calls are the
    // yardstick for the interleaved run.
    Session reference(text, VW_TYPE_TEXT_MAIL, chunked);
    reference.ReadAll();
    const std::string expected = reference.host.Render();

    folder.Add("mail.txt", text);
    session = std::make_unique<Session>(folder, "mail.txt", VW_TYPE_TEXT_MAIL, chunked);
    std::vector<IoObject *> streams;
    size_t markersSeen = 0;
    // The bound keeps the loop from running forever if a read never reports its end.
    for (int reads = 0; reads < 10000; ++reads) {
        session->Read();
        const auto markers = Markers();
        // Opens just the newest marker, so it relies on a read adding no more than one; the count
        // of two after the loop checks this.
        if (markers.size() > markersSeen) {
            markersSeen = markers.size();
            // The sub-streams read through the host stream's own input and move it, so its state
            // is saved first and restored before the next host read.
            const auto saved = session->Save();
            streams.push_back(Open(markers.back().position, markers.back().flags));
            // Interleaved reads of every stream opened so far.
            for (size_t i = 0; i < streams.size(); ++i) {
                const std::string &want = i == 0 ? a : b;
                // Streams opened in an earlier round were read to their end there and must start
                // again from 0.
                ASSERT_EQ(Seek(streams[i], 0, 0), 0);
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
    // Sub-stream reads must add no call of their own to what the host receives.
    EXPECT_EQ(session->host.Render(), expected);
}

TEST_F(SubStreamTest, SameBlockOpenedTwiceReadsIndependently) {
    const std::string data = RandomBytes(12000, 33);
    Host("mail.txt", EncodedMail(Wrapping::OwnTable, data, "t.bin").text);
    IoObject *first = OpenMarker();
    IoObject *second = OpenMarker();
    std::string a, b;
    // Twelve turns of 1000 cover all 12000 bytes. With a shared position, each stream would get
    // only every other thousand.
    for (int i = 0; i < 12; ++i) {
        a += ReadN(first, 1000);
        b += ReadN(second, 1000);
    }
    EXPECT_EQ(a, data);
    EXPECT_EQ(b, data);
    Close(first);
    // The second stream already stands at its end, hence the empty read. The seek and read after
    // it show that closing the first took nothing away from it.
    EXPECT_EQ(ReadN(second, 10), "");
    ASSERT_EQ(Seek(second, 0, 11990), 0);
    EXPECT_EQ(ReadN(second, 10), data.substr(11990));
}

}  // namespace
