// Stream open: byte-order signatures, character sets, decoder choice, the
// starting values of the save area, and the entry points on an open stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "charinput/alloc.h"
#include "frame/frame.h"
#include "frame/textproc.h"
#include "scan/gen_tables.h"
#include "session.h"

namespace {

using vstest::MemoryIo;
using vstest::Session;
using vstest::SessionOptions;
using namespace vs_text;

// Opens streams over bytes held in memory and checks what the open leaves in the TextProc, then
// what later calls make of that state. Most tests build a Session, which opens in its constructor
// and keeps the result in openResult. Tests that must prepare the MemoryIo or arm an allocation
// fault first call VwStreamOpen themselves, and then owe VwStreamClose and VwFreeProc in that
// order. The open settles flags, streamPos and character set from the file type and the first
// bytes; a read then picks its reader from the flags and the type, which the Dispatch rows check
// through the calls reaching the host.
struct SignatureCase {
    // Becomes the test's name through the lambda below, so it must be unique in the table and hold
    // nothing but letters, digits and underscores.
    const char *label;
    int32_t fileId;
    std::string bytes;
    uint16_t flags;       // after the open
    // Offset of the first byte of text: 2 after a two-byte signature, 3 after the UTF-8 one, 0
    // when none was accepted.
    uint32_t streamPos;
    uint32_t charSet;
};

class Signatures : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(Signatures, DecideFlagsPositionAndCharSet) {
    const SignatureCase &c = GetParam();
    Session s(c.bytes, c.fileId);
    // The checks that follow read state the open fills in, so a failed open has to stop the test
    // here.
    ASSERT_EQ(s.openResult, 0);
    EXPECT_EQ(s.proc->save.flags, c.flags);
    EXPECT_EQ(s.proc->save.streamPos, c.streamPos);
    EXPECT_EQ(s.info.charSet, c.charSet);
    EXPECT_EQ(s.info.host, 0xABCD1234u) << "the host's field is not touched";
}

const std::string kFFFE("\xFF\xFE", 2), kFEFF("\xFE\xFF", 2), kBOM8("\xEF\xBB\xBF", 3);

// A signature beats the file type where the type is tested for one: 4000 with FE FF becomes
// big-endian Unicode. Types 4026 and 1132 keep their own character set even when the file starts
// with FF FE. Bytes holding a zero are built with an explicit length, since a plain literal would
// end at the zero. In BrokenUtf8Signature the A is written \x41 because a bare A is a hex digit
// and would extend the escape before it.
INSTANTIATE_TEST_SUITE_P(
    Open, Signatures,
    ::testing::Values(
        SignatureCase{"Utf16LeSignature", 4003, kFFFE + std::string("A\0", 2), FLAG_UTF16, 2, VW_CS_UNICODE},
        SignatureCase{"Utf16BeOverridesType", 4000, kFEFF + "x", FLAG_UTF16 | FLAG_BIG_ENDIAN, 2,
                      VW_CS_UNICODE},
        SignatureCase{"UnicodeWithoutSignatureIsBigEndian", 4003, "ab",
                      FLAG_UTF16 | FLAG_BIG_ENDIAN, 0, VW_CS_UNICODE},
        SignatureCase{"Utf8TypeWithoutSignature", 4025, "abc", 0, 0, VW_CS_UNICODE},
        SignatureCase{"Utf8SignatureOnUtf8Type", 4025, kBOM8 + "a", FLAG_UTF8, 3, VW_CS_UNICODE},
        SignatureCase{"Utf8SignatureOnAsciiType", 4000, kBOM8 + "a", FLAG_UTF8, 3, VW_CS_UNICODE},
        SignatureCase{"BrokenUtf8Signature", 4000, "\xEF\xBB\x41", 0, 0, VW_CS_IBM437},
        SignatureCase{"EndsAfterEFBB", 4005, "\xEF\xBB", 0, 0, VW_CS_WIN1252},
        SignatureCase{"OnlyTheTwoBytes", 4003, kFFFE, FLAG_UTF16, 2, VW_CS_UNICODE},
        SignatureCase{"LongerSignatureNotRecognised", 4003, kFFFE + std::string("\0\0", 2), FLAG_UTF16, 2,
                      VW_CS_UNICODE},
        SignatureCase{"ReversedUtf8", 4005, "\xBF\xBB\xEF", 0, 0, VW_CS_WIN1252},
        SignatureCase{"EmptyFile", 4005, "", 0, 0, VW_CS_WIN1252},
        SignatureCase{"OneByte", 4005, "\xFF", 0, 0, VW_CS_WIN1252},
        SignatureCase{"NotTestedType", 4026, kFFFE, FLAG_EBCDIC, 0, VW_CS_EBCDIC37},
        SignatureCase{"GenericTextIsTested", 1999, kFFFE, FLAG_UTF16, 2, VW_CS_UNICODE},
        SignatureCase{"MailIsNotTested", 1132, kFFFE, 0, 0, VW_CS_WIN1252},
        SignatureCase{"EbcdicText", 1184, "x", FLAG_EBCDIC, 0, VW_CS_EBCDIC37},
        SignatureCase{"Turkish", 4037, "x", FLAG_EBCDIC, 0, VW_CS_EBCDIC1026},
        SignatureCase{"Latin2", 4013, "x", 0, 0, VW_CS_ISO8859_2},
        SignatureCase{"Jis", 4023, "x", 0, 0, VW_CS_ISO2022JP},
        SignatureCase{"UnknownType", 4999, "x", 0, 0, VW_CS_UNKNOWN}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Open, DoubleByteSetsRecordTheirFileType) {
    const std::pair<int32_t, uint16_t> cases[] = {
        {4009, 4009}, {4014, 4014}, {4010, 4010}, {4011, 4011}, {4012, 4012},
        {4023, 0},  // ISO-2022-JP is not one of the four double-byte sets
        {4005, 0}, {1118, 0}};
    // All rows share one test, so the type is streamed into the check to tell which row failed.
    for (auto [type, dbcs] : cases) {
        Session s("abc", type);
        EXPECT_EQ(s.proc->save.dbcsFileId, dbcs) << type;
        EXPECT_EQ(s.proc->fileId, static_cast<uint16_t>(type));
    }
}

TEST(Open, EveryListedTypeHasACharSet) {
    // Walks the filter's own type table, so an entry added there without a character set fails
    // here by name.
    for (const FileTypeRecord &r : VwGenOverlayId)
        EXPECT_NE(UTCharSetFromFileID(r.fileId), VW_CS_UNKNOWN) << r.name;
    // This is the result for the type number alone; the row GenericTextIsTested shows a signature
    // replacing it with Unicode.
    EXPECT_EQ(UTCharSetFromFileID(1999), VW_CS_WIN1252);
}

// With a FilterInfo, type 4003 and a leading FF FE give FLAG_UTF16 and position 2. Without one the
// position stays 0, so the two signature bytes are left in the text.
TEST(Open, WithoutInfoNothingIsDecided) {
    SessionOptions o;
    o.withInfo = false;
    Session s("\xFF\xFEq", 4003, o);
    EXPECT_EQ(s.proc->save.flags, 0);
    EXPECT_EQ(s.proc->save.dbcsFileId, 0);
    EXPECT_EQ(s.proc->save.streamPos, 0u);
}

TEST(Open, StartingValuesOfTheSaveArea) {
    Session s("text", 1132, SessionOptions{});
    const TextSave &save = s.proc->save;
    EXPECT_EQ(save.prevChar, 0);
    EXPECT_EQ(save.scan.scanFlags, 0);
    EXPECT_EQ(save.scan.mimeState, 0);
    EXPECT_EQ(save.scan.contentTypeCont, 0);
    // The scanner shares the stream's own CharStream by pointer, so both advance the same input.
    EXPECT_EQ(save.scan.input, s.proc->charStream);
    EXPECT_EQ(save.blockReserved, 0xFFFFFFFFu);
    // Starts with all bits set and not 0, because 0 is a real position: a stream without a
    // signature begins there.
    EXPECT_EQ(save.blockLinePos, 0xFFFFFFFFu);
    EXPECT_EQ(save.blockTagId, 0);
    // The decode table equals none of the standard tables.
    for (size_t slice : {geninit::kUudecode, geninit::kXxdecode, geninit::kBase64})
        EXPECT_NE(std::memcmp(save.scan.decodeTable, GenInit + slice, 128), 0);
}

// An empty name gives a null pointer, not an empty string, and the open still succeeds. Code that
// uses fileName must therefore test for null.
TEST(Open, FileNameIsCopiedOrNull) {
    Session named("x", 4005);
    ASSERT_NE(named.proc->fileName, nullptr);
    EXPECT_STREQ(named.proc->fileName, "file.txt");
    SessionOptions o;
    o.fileName = "";
    Session unnamed("x", 4005, o);
    EXPECT_EQ(unnamed.openResult, 0);
    EXPECT_EQ(unnamed.proc->fileName, nullptr);
}

TEST(Open, AlternateObjectIsReadWhenOffered) {
    MemoryIo alt("from the alternate");
    MemoryIo io("from the object");
    io.alternate = alt.io();
    io.failInfo4 = false;
    // Done by hand because the alternate and failInfo4 must be set before the open, which Session
    // already performs in its constructor.
    TextProc *proc = VwAllocProc();
    ASSERT_EQ(VwStreamOpen(io.io(), 4005, "f", nullptr, proc), 0);
    EXPECT_EQ(proc->charStream->io, alt.io());
    // The CharStream points at an object on this test's stack, so the stream is closed while both
    // MemoryIo objects still exist, and the proc is freed last because the close works on it.
    VwStreamClose(nullptr, proc);
    VwFreeProc(proc);
}

TEST(Open, InfoId10IsNotAskedWhenId4Fails) {
    MemoryIo alt("alt");
    MemoryIo io("main");
    io.alternate = alt.io();
    io.failInfo4 = true;
    TextProc *proc = VwAllocProc();
    ASSERT_EQ(VwStreamOpen(io.io(), 4005, "f", nullptr, proc), 0);
    // One query means that id 4 failed and id 10 was never sent. An alternate is set all the same,
    // so using it by mistake would show in the next check.
    EXPECT_EQ(io.counts.getInfo, 1);
    EXPECT_EQ(proc->charStream->io, io.io());
    VwStreamClose(nullptr, proc);
    VwFreeProc(proc);
}

TEST(Open, CharStreamAllocationFailure) {
    MemoryIo io("abc");
    TextProc *proc = VwAllocProc();
    vstest::RecordingHost host;
    host.Install(proc);
    // The argument is the number of allocations that still succeed: 0 fails the very next one,
    // here the CharStream. It is armed after VwAllocProc and Install so that the open is what
    // meets it.
    fault::FailAllocationAfter(0);
    EXPECT_EQ(VwStreamOpen(io.io(), 4005, "name", nullptr, proc), -1);
    // The fault belongs to no object and has to be switched off by hand before other code
    // allocates.
    fault::FailAllocationAfter(-1);
    EXPECT_EQ(proc->charStream, nullptr);
    EXPECT_EQ(proc->fileName, nullptr);
    // Reads after a failed open only report the end; close is harmless.
    EXPECT_EQ(VwStreamRead(nullptr, proc), 0);
    // B2 is the break that ends the text, as in the Dispatch rows; no text comes before it.
    EXPECT_EQ(host.Render(), "B2");
    EXPECT_EQ(VwStreamSeek(nullptr, proc), -1);
    VwStreamClose(nullptr, proc);
    VwFreeProc(proc);
}

// A lost name does not fail the open. The result looks the same as for an empty name, so a null
// fileName does not tell which of the two happened.
TEST(Open, NameCopyAllocationFailureLeavesNull) {
    MemoryIo io("abc");
    TextProc *proc = VwAllocProc();
    fault::FailAllocationAfter(1);  // the CharStream succeeds, the name fails
    EXPECT_EQ(VwStreamOpen(io.io(), 4005, "name", nullptr, proc), 0);
    fault::FailAllocationAfter(-1);
    EXPECT_NE(proc->charStream, nullptr);
    EXPECT_EQ(proc->fileName, nullptr);
    VwStreamClose(nullptr, proc);
    VwFreeProc(proc);
}

// ---- entry points on an open stream -----------------------------------

TEST(StreamControl, SectionAnnouncesOneSection) {
    SessionOptions o;
    // Session otherwise announces the section itself, so with this off the X can come only from
    // the call below.
    o.section = false;
    Session s("x", 4005, o);
    EXPECT_EQ(VwStreamSection(nullptr, s.proc), 0);
    EXPECT_EQ(s.host.Render(), "X");
}

TEST(StreamControl, TellAfterOpenKeepsThePositionAfterTheSignature) {
    Session s("\xFF\xFE" "a\0", 4003);
    // Tell stores its answer in save.streamPos. Nothing has been read yet, so it must give 2,
    // counted from the start of the file and not from the start of the text.
    EXPECT_EQ(VwStreamTell(nullptr, s.proc), 0);
    EXPECT_EQ(s.proc->save.streamPos, 2u);
}

TEST(StreamControl, SeekInsideTheBufferCallsNothingAndFailuresPassOn) {
    Session s(std::string(3000, 'x'), 4005);
    vs_text::VwCharGet(s.proc->charStream);  // fill the buffer
    const auto before = s.io->counts;
    // Seek takes its target from save.streamPos, the same field Tell writes.
    s.proc->save.streamPos = 100;
    EXPECT_EQ(VwStreamSeek(nullptr, s.proc), 0);
    EXPECT_EQ(s.io->counts.seek, before.seek);
    EXPECT_EQ(s.io->counts.read, before.read);
    // Seeks are counted from 1, so one more than the current count makes the next one fail.
    // Position 2900 lies outside the buffered bytes and has to reach the object, unlike 100.
    s.io->failSeekAt = s.io->counts.seek + 1;
    s.proc->save.streamPos = 2900;
    EXPECT_EQ(VwStreamSeek(nullptr, s.proc), -1);
    VwStreamTell(nullptr, s.proc);
    EXPECT_EQ(s.proc->save.streamPos, 2900u);
}

TEST(StreamControl, EveryReadBeginsWithOneSetMode) {
    // The text is empty, so the first read already reaches the end and the second shows that a
    // read after the end sets the mode too.
    Session s("", 4005);
    s.Read();
    s.Read();
    ASSERT_GE(s.host.calls.size(), 2u);
    EXPECT_EQ(s.host.Render(true).substr(0, 8), "X M(1,0)");
    // The first eight characters are the X and the first mode call, so searching from index 9 can
    // only find a second one.
    EXPECT_EQ(s.host.Render(true).find("M(1,0)", 9) != std::string::npos, true);
}

TEST(StreamControl, CloseWithoutNameFreesOnlyTheStream) {
    SessionOptions o;
    o.fileName = "";
    Session s("abc", 4005, o);
    s.Close();
    // A null charStream is also what a failed open leaves behind.
    EXPECT_EQ(s.proc->charStream, nullptr);
    EXPECT_FALSE(s.io->closed) << "the host's object is never closed by the filter";
}

// ---- read dispatch -------------------------------------------------------

struct DispatchCase {
    const char *label;
    int32_t fileId;
    // When false, the open sets no flags and the reader is chosen by file type alone.
    bool withInfo;
    std::string bytes;
    const char *expected;  // what the chosen reader makes of the bytes
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, ChoosesTheReaderByFlagsAndType) {
    const DispatchCase &c = GetParam();
    SessionOptions o;
    o.withInfo = c.withInfo;
    // Keeps the X of the section call out of the expected strings.
    o.section = false;
    Session s(c.bytes, c.fileId, o);
    EXPECT_EQ(s.ReadAll(), c.expected);
}

// Quotes hold a run of plain characters, C(..) a single character in hex, B1 a line end and B2 the
// end of the text. In Utf8ByType, C3 A9 decodes to (3 << 6) + 29h = E9h. Byte 15h is the EBCDIC
// line end, hence B1 with a FilterInfo and C(15) without one.
INSTANTIATE_TEST_SUITE_P(
    Readers, Dispatch,
    ::testing::Values(
        // The 8-bit reader sends 0xE9; the 7-bit reader drops it.
        DispatchCase{"Mac7BitIsRead8Bit", 4007, true, "caf\xE9\n", "\"caf\" C(E9) B1 B2"},
        DispatchCase{"Ascii7BitDropsHighBytes", 4000, true, "caf\xE9\n", "\"caf\" B1 B2"},
        DispatchCase{"SevenBitTextType", 4022, true, "caf\xE9\n", "\"caf\" B1 B2"},
        DispatchCase{"Hebrew7Bit", 4015, true, "a\xE9\n", "\"a\" B1 B2"},
        DispatchCase{"Ansi7Bit", 4002, false, "a\xE9\n", "\"a\" B1 B2"},
        // Without a FilterInfo no flag is set: Unicode is read as 8-bit text.
        DispatchCase{"UnicodeWithoutInfoIs8Bit", 4003, false, "ab\n", "\"ab\" B1 B2"},
        DispatchCase{"UnicodeWithInfoIsBigEndian", 4003, true, std::string("\0a\0\n", 4),
                     "\"a\" B1 B2"},
        // UTF-8 by type alone, with or without a FilterInfo.
        DispatchCase{"Utf8ByType", 4025, false, "caf\xC3\xA9", "\"caf\" C(E9) B2"},
        // EBCDIC needs the character set: without a FilterInfo it is 8-bit.
        DispatchCase{"EbcdicWithInfo", 4026, true, "\xC1\x15", "C(C1) B1 B2"},
        DispatchCase{"EbcdicWithoutInfo", 4026, false, "\xC1\x15", "C(C1) C(15) B2"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Dispatch, Utf16WinsOverEbcdic) {
    SessionOptions o;
    o.section = false;
    Session s(std::string("\0A\0B", 4), 4026, o);
    ASSERT_EQ(s.proc->save.flags, FLAG_EBCDIC);
    // Type 4026 sets just the EBCDIC flag, so the others are added by hand, before the first read
    // because the reader is chosen there.
    s.proc->save.flags |= FLAG_UTF16 | FLAG_BIG_ENDIAN;
    EXPECT_EQ(s.ReadAll(), "\"AB\" B2");
}

}  // namespace
