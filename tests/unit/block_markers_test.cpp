// The encoded-block markers: StartUueBlock's exact call stream and state,
// EndUueBlock's field effects and GetUueFilename's fields, called directly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "direct_proc.h"
#include "readers/mail_lines.h"
#include "scan/begin_line.h"

namespace {

using vstest::DirectProc;
using vstest::MakeLine;
using namespace vs_text;

// Builds the expected rendering of one whole marker. The position and the flags word travel in the
// first K call, and the same tag id must stand in both TB and TE. The default value of 77 is what
// the recording host's OutGetValue supplies, shown by the leading V. An empty name leaves out the
// quoted text but keeps the calls around it.
std::string Marker(uint32_t pos, uint32_t flagsWord, uint16_t tagId, const std::string &name,
                   uint32_t value = 77) {
    const std::string id = std::to_string(tagId);
    std::string out = "V K(193,256," + std::to_string(pos) + "," + std::to_string(flagsWord) +
                      ") K(194,0,0,0) TB(file," + id + ",0/" + std::to_string(value) +
                      "/0) M(0,255) K(8,2,1,0) ";
    if (!name.empty()) out += "\"" + name + "\" ";
    return out + "K(8,2,0,0) M(1,0) TE(file," + id + ")";
}

// ---- StartUueBlock -----------------------------------------------------

TEST(StartUueBlock, SendsTheMarkerOfABeginLine) {
    // The marker carries the tag id as it was before the call, 0, and the saved counter then
    // stands at 1 for the next block.
    DirectProc p;
    p.scan().encoding = ENC_UUENCODE;
    LineRecord line = MakeLine("begin 644 photo.jpg", 1234);
    StartUueBlock(&line, p.proc);
    EXPECT_EQ(p.host.Render(true), Marker(1234, ENC_UUENCODE, 0, "photo.jpg"));
    EXPECT_EQ(p.scan().scanFlags, SCAN_IN_DATA);
    EXPECT_EQ(p.save().blockTagId, 1);
    EXPECT_EQ(p.scan().encoding, ENC_UUENCODE);
    EXPECT_EQ(p.host.userMismatches, 0);
}

// EndUueBlock resets the encoding to ENC_NONE, so it has to be set again before the second marker,
// or that marker's flags word would differ. The tag counter survives the end of the block: 41,
// then 42, and 43 is left for the next one.
TEST(StartUueBlock, TagIdsCountUpFromTheSavedValue) {
    DirectProc p;
    p.scan().encoding = ENC_XXENCODE;
    p.save().blockTagId = 41;
    LineRecord first = MakeLine("begin 600 a.bin", 0);
    LineRecord second = MakeLine("begin 600 b.bin", 500);
    StartUueBlock(&first, p.proc);
    EndUueBlock(p.proc);
    p.scan().encoding = ENC_XXENCODE;
    StartUueBlock(&second, p.proc);
    EXPECT_EQ(p.host.Render(true), Marker(0, ENC_XXENCODE, 41, "a.bin") + " " +
                                       Marker(500, ENC_XXENCODE, 42, "b.bin"));
    EXPECT_EQ(p.save().blockTagId, 43);
}

// The last call is the TE that closes the tag, and its second argument is the id. It must still be
// 0xFFFF, while the saved counter has already gone round to 0.
TEST(StartUueBlock, TagIdWrapsAtSixteenBits) {
    DirectProc p;
    p.save().blockTagId = 0xFFFF;
    LineRecord line = MakeLine("begin 644 x");
    StartUueBlock(&line, p.proc);
    EXPECT_EQ(p.host.calls.back().args[1], 0xFFFFu);
    EXPECT_EQ(p.save().blockTagId, 0);
}

// The flags word is mimeState in the high half and encoding in the low half;
// a MIME part names its file by mimeName, not by the line.
struct MimeCase {
    // The label goes into the failure messages; the last field, shown, is the name the host is
    // expected to receive.
    const char *name;
    uint16_t mimeState;
    uint16_t encoding;
    const char *mimeName;
    const char *lineText;
    const char *shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MimeCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const MimeCase &c, std::ostream *os) { *os << c.name; }

class StartUueBlockName : public ::testing::TestWithParam<MimeCase> {};

TEST_P(StartUueBlockName, NameAndFlagsWord) {
    const MimeCase &c = GetParam();
    DirectProc p;
    p.scan().mimeState = c.mimeState;
    p.scan().encoding = c.encoding;
    // The length and the zero-terminated text are set together. The copy has no bound of its own,
    // so names in the table must fit the field with their zero.
    p.scan().mimeName.length = static_cast<uint8_t>(std::strlen(c.mimeName));
    std::strcpy(p.scan().mimeName.text, c.mimeName);
    LineRecord line = MakeLine(c.lineText, 88);
    StartUueBlock(&line, p.proc);
    // The state is widened before the shift; as a plain uint16_t it would be promoted to a signed
    // int, and a state with its top bit set would be shifted into the sign. With state 2 and
    // encoding 1 the word would be 0x00020001.
    const uint32_t flagsWord = (uint32_t{c.mimeState} << 16) | c.encoding;
    EXPECT_EQ(p.host.Render(true), Marker(88, flagsWord, 0, c.shown)) << c.name;
    EXPECT_EQ(p.scan().mimeState, c.mimeState) << c.name;
}

// The rows pair a MIME name with a begin line to show which one wins. With MIME_PART set the begin
// line is ignored; without it a MIME name left from earlier, stale.pdf, must not appear, even
// though other MIME bits are set. With an empty name the marker is still sent, without text.
const MimeCase kMimeCases[] = {
    {"base64 part", MIME_PART | MIME_BOUNDARY | MIME_IN_PARTS, ENC_BASE64, "report.pdf", "",
     "report.pdf"},
    {"MIME part ignores a begin line", MIME_PART, ENC_BASE64, "mime.txt",
     "begin 644 line.txt", "mime.txt"},
    {"closed bit in the high half", MIME_PART | MIME_CLOSED, ENC_MIME_UNKNOWN, "a", "", "a"},
    {"without MIME_PART the line names it", MIME_BOUNDARY | MIME_IN_PARTS, ENC_UUENCODE,
     "stale.pdf", "begin 644 fresh.txt", "fresh.txt"},
    {"empty MIME name", MIME_PART, ENC_BASE64, "", "", ""},
    {"table data", 0, ENC_TABLE, "", "begin 644 t.dat", "t.dat"},
};

INSTANTIATE_TEST_SUITE_P(Table, StartUueBlockName, ::testing::ValuesIn(kMimeCases));

// The name goes through the 7-bit sender: only printable ASCII, tabs and
// form feeds reach the host.
TEST(StartUueBlock, NameShowsOnlyPrintableCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows: \x01
    // directly before b would become the single byte 0x1B. The three unprintable bytes vanish
    // without breaking the run "abc", while the tab comes out as its own S1 call between two
    // texts.
    DirectProc p;
    LineRecord line = MakeLine("begin 644 a\x01" "b\xE9\x1B" "c\td");
    StartUueBlock(&line, p.proc);
    EXPECT_EQ(p.host.Render(true), "V K(193,256,0,1) K(194,0,0,0) TB(file,0,0/77/0) M(0,255) "
                                   "K(8,2,1,0) \"abc\" S1 \"d\" K(8,2,0,0) M(1,0) TE(file,0)");
}

// A mimeName without its terminating zero is read only within its field.
TEST(StartUueBlock, MimeNameIsReadWithinItsField) {
    // The stored length of 255 and the missing zero both invite a read past the field. The
    // boundary gets different text, so a name that ran on into it would not match the expected row
    // of m.
    DirectProc p;
    p.scan().mimeState = MIME_PART;
    p.scan().mimeName.length = 0xFF;
    std::memset(p.scan().mimeName.text, 'm', sizeof p.scan().mimeName.text);
    p.scan().boundary.length = 3;
    std::memcpy(p.scan().boundary.text, "--b", 4);
    LineRecord line = MakeLine("");
    StartUueBlock(&line, p.proc);
    EXPECT_EQ(p.host.Text(), std::string(kMimeTextMax, 'm'));
}

// With no OutGetValue installed the marker data keeps its zero.
TEST(StartUueBlock, MarkerDataIsZeroWithoutGetValue) {
    // Two things differ from the usual stream: there is no V at the front, and the middle number
    // in TB is 0 instead of 77. The rest of the marker must still be sent.
    DirectProc p;
    VwSetSoRtn(VW_OUT_GET_VALUE, nullptr, p.proc);
    LineRecord line = MakeLine("begin 644 z");
    StartUueBlock(&line, p.proc);
    EXPECT_EQ(p.host.Render(true), "K(193,256,0,1) K(194,0,0,0) TB(file,0,0/0/0) M(0,255) "
                                   "K(8,2,1,0) \"z\" K(8,2,0,0) M(1,0) TE(file,0)");
}

// The line's name has 300 characters; the host sees the first 255, the same cut the GetUueFilename
// table expects.
TEST(StartUueBlock, LongBeginLineNameIsCutTo255) {
    DirectProc p;
    LineRecord line = MakeLine("begin 644 " + std::string(300, 'n'));
    StartUueBlock(&line, p.proc);
    EXPECT_EQ(p.host.Text(), std::string(255, 'n'));
}

// ---- EndUueBlock -------------------------------------------------------

TEST(EndUueBlock, LeavesEncodedData) {
    // Five flags are set so that the test shows both sides: the in-data and table-loaded bits go,
    // the other three stay. The table's bytes are left as they were, so it is the flag and not the
    // contents that says whether a table is loaded. The tag id also stays at 5, which keeps ids
    // from repeating in later blocks.
    DirectProc p;
    ScanState &scan = p.scan();
    scan.scanFlags = SCAN_IN_DATA | SCAN_TABLE_LOADED | SCAN_QUOTED | SCAN_MAIL_FILE | SCAN_INPUT_END;
    scan.encoding = ENC_BASE64;
    scan.mimeState = MIME_PART | MIME_BOUNDARY;
    std::memset(scan.decodeTable, 7, sizeof scan.decodeTable);
    p.save().blockReserved = 0;
    p.save().blockLinePos = 4321;
    p.save().blockTagId = 5;
    EndUueBlock(p.proc);
    EXPECT_TRUE(p.host.calls.empty());
    EXPECT_EQ(scan.scanFlags, SCAN_QUOTED | SCAN_MAIL_FILE | SCAN_INPUT_END);
    EXPECT_EQ(scan.encoding, ENC_NONE);
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY);
    EXPECT_EQ(scan.decodeTable[0], 7);
    EXPECT_EQ(scan.decodeTable[127], 7);
    EXPECT_EQ(p.save().blockReserved, kNoBlock);
    EXPECT_EQ(p.save().blockLinePos, kNoBlock);
    EXPECT_EQ(p.save().blockTagId, 5);
}

// ---- GetUueFilename ----------------------------------------------------

struct NameCase {
    const char *name;
    std::string line;
    std::string expected;
};

// The same printing hook as for MimeCase; it shows the label instead of the bytes of the strings.
void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

class UueFilename : public ::testing::TestWithParam<NameCase> {};

TEST_P(UueFilename, TakesTheThirdField) {
    const NameCase &c = GetParam();
    // Exactly the buffer the routine is given, on the heap so that a write
    // past it is caught.
    std::unique_ptr<char[]> name(new char[kNameBufferSize]);
    // The filling makes a missing terminator visible: for the rows that expect an empty name, the
    // routine has to write the zero itself, or the string would begin with X.
    std::memset(name.get(), 'X', kNameBufferSize);
    LineRecord line = MakeLine(c.line);
    GetUueFilename(name.get(), &line);
    EXPECT_EQ(std::string(name.get()), c.expected) << c.name;
}

// One space ends a field, so two in a row enclose an empty one: in "begin  644 x" the fields are
// begin, nothing and 644, and the name is 644. With no third field the second is taken, as in
// "begin 644". Lines of five characters or fewer give an empty name whatever spaces they hold.
// Names stop at the next space and at 255 characters, which leaves room for the zero.
const NameCase kNameCases[] = {
    {"mode and name", "begin 644 photo.jpg", "photo.jpg"},
    {"two fields", "begin 644", "644"},
    {"name with a space", "begin 644 my photo.jpg", "my"},
    {"trailing space", "begin 644 photo.jpg ", "photo.jpg"},
    {"two spaces after begin", "begin  644 x", "644"},
    {"trailing space after the mode", "begin 644 ", ""},
    {"five characters", "begin", ""},
    {"five characters with spaces", "b 1 2", ""},
    {"empty line", "", ""},
    {"six characters", "begin ", ""},
    {"seven characters", "begin 6", "6"},
    {"one field", "beginning", ""},
    {"tab is no separator", "begin\t644 a\tb", "a\tb"},
    {"255 characters", "begin 644 " + std::string(255, 'n'), std::string(255, 'n')},
    {"256 characters", "begin 644 " + std::string(256, 'n'), std::string(255, 'n')},
    {"300 characters", "begin 644 " + std::string(300, 'n'), std::string(255, 'n')},
    {"300 characters then more", "begin 644 " + std::string(300, 'n') + " tail",
     std::string(255, 'n')},
    {"long mode as the name", "begin " + std::string(400, 'm'), std::string(255, 'm')},
};

INSTANTIATE_TEST_SUITE_P(Table, UueFilename, ::testing::ValuesIn(kNameCases));

}  // namespace
