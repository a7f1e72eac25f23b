// The UTF-16 readers and the UTF-8 reader, through the
// exported entry points, on streams opened with real file types: 4003 with
// FF FE (little-endian), with FE FF or without a signature (big-endian), 4025
// (UTF-8), and types whose file begins with EF BB BF (UTF-8 by signature).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/textproc.h"
#include "session.h"
#include "unicode_forms.h"

namespace {

using vstest::BreakPolicy;
using vstest::RecordingHost;
using vstest::Session;
using vstest::SessionOptions;
using vstest::Form;
using vstest::Forms;
using vstest::Le;
using vstest::Be;
using vstest::Utf8;
using vstest::kLeSignature;
using vstest::kBeSignature;
using vstest::kUtf8Signature;

// ---------------------------------------------------------------- helpers

std::u16string U(size_t n, char16_t u) { return std::u16string(n, u); }
// The narrow twin of U, used to spell out the long letter runs in expected strings.
std::string A(size_t n, char c = 'a') { return std::string(n, c); }
// n copies of a rendered item, separated by blanks.
std::string Rep(const std::string &item, size_t n) {
    std::string out;
    // The blank goes before every item but the first, so Rep("S1", 3) gives "S1 S1 S1" with
    // nothing trailing, and n = 0 gives an empty string.
    for (size_t i = 0; i < n; ++i) out += (i ? " " : "") + item;
    return out;
}
// Printable ASCII renders merged in quotes.
std::string Q(const std::string &text) { return "\"" + text + "\""; }

// One input text and the calls it must cause. The text is held as 16-bit units, and each Form
// encodes it, so one case serves every encoding.
struct TextCase {
    const char *name;
    std::u16string text;
    std::string expected;  // rendered calls of all reads until the end of input
};

// Cases whose calls are the same for every reader of 16-bit units.
std::vector<TextCase> SharedCases() {
    // In the expected strings, a quoted run is printable ASCII, C(hex) any other character, S1 a
    // tab, S5 a line separator, B1 a paragraph end, B11 a cut and B2 the end of input. A double
    // quote shows as C(22), so it cannot be confused with the quotes around a run.
    std::vector<TextCase> c = {
        {"empty", u"", "B2"},
        {"CR LF is one line end", u"A\r\nB", "\"A\" B1 \"B\" B2"},
        {"LF CR is one line end", u"A\n\rB", "\"A\" B1 \"B\" B2"},
        {"CR CR is two", u"A\r\rB", "\"A\" B1 B1 \"B\" B2"},
        {"LF LF is two", u"A\n\nB", "\"A\" B1 B1 \"B\" B2"},
        {"CR LF CR LF is two", u"A\r\n\r\nB", "\"A\" B1 B1 \"B\" B2"},
        {"LF CR LF: pair then LF", u"A\n\r\nB", "\"A\" B1 B1 \"B\" B2"},
        {"CR LF CR: pair then CR", u"A\r\n\rB", "\"A\" B1 B1 \"B\" B2"},
        {"lone CR at the end", u"A\r", "\"A\" B1 B2"},
        {"lone LF at the start", u"\nA", "B1 \"A\" B2"},
        {"line separator", u"A\u2028B", "\"A\" S5 \"B\" B2"},
        {"paragraph separator", u"A\u2029B", "\"A\" B1 \"B\" B2"},
        {"paragraph separator then LF is two", u"A\u2029\nB", "\"A\" B1 B1 \"B\" B2"},
        {"line separator then LF", u"A\u2028\nB", "\"A\" S5 B1 \"B\" B2"},
        {"FEFF in the text", u"A\uFEFFB", "\"AB\" B2"},
        {"FEFF between CR and LF breaks the pair", u"\r\uFEFF\nB", "B1 B1 \"B\" B2"},
        {"FEFF before CR LF", u"\uFEFF\r\nB", "B1 \"B\" B2"},
        {"tab", u"A\tB", "\"A\" S1 \"B\" B2"},
        {"form feed is a character", u"A\fB", "\"A\" C(C) \"B\" B2"},
        {"controls and NUL are characters", u"\x01\x1B\x0B", "C(1) C(1B) C(B) B2"},
        {"NUL", std::u16string(1, u'\0'), "C(0) B2"},
        {"NEL is not a line end", u"A\u0085B", "\"A\" C(85) \"B\" B2"},
        {"quote is sent", u"\"", "C(22) B2"},
        {"non-ASCII", u"\u00E9\u4E2D\uFFFD", "C(E9) C(4E2D) C(FFFD) B2"},
    };
    // The 2048-character limit: the cut comes right after the 2049th.
    c.push_back({"2048 characters are not cut", U(2048, u'a') + u"\r\nb",
                 Q(A(2048)) + " B1 \"b\" B2"});
    // The limit is tested after a character is sent: the 2049th 'a' still goes out, then B11, and
    // 'b' opens the next paragraph.
    c.push_back({"2049 characters are cut", U(2049, u'a') + u"b", Q(A(2049)) + " B11 \"b\" B2"});
    // The cut does not look ahead, so it comes even when no text follows: B11 and then B2.
    c.push_back({"2049 characters then the end", U(2049, u'a'), Q(A(2049)) + " B11 B2"});
    // A cut does not absorb a line end that follows it. The CR gives its own B1, and only the LF
    // is swallowed as the second half of the pair.
    c.push_back({"2049 characters then CR LF", U(2049, u'a') + u"\r\nb",
                 Q(A(2049)) + " B11 B1 \"b\" B2"});
    c.push_back({"2048 characters then CR", U(2048, u'a') + u"\r", Q(A(2048)) + " B1 B2"});
    // The count starts again after each cut: 4200 = 2049 + 2049 + 102, and the last 102 stay below
    // the limit.
    c.push_back({"4200 characters: two cuts", U(4200, u'a'),
                 Q(A(2049)) + " B11 " + Q(A(2049)) + " B11 " + Q(A(102)) + " B2"});
    // 2047 letters and two tabs make 2049 characters. Two tabs are far below the tab limit, so
    // this B11 can only come from the character count.
    c.push_back({"tabs count as characters", U(2047, u'a') + u"\t\tb",
                 Q(A(2047)) + " S1 S1 B11 \"b\" B2"});
    // The line separator is the 2049th character here. It neither ends the paragraph nor restarts
    // the count.
    c.push_back({"line separators count as characters", U(2048, u'a') + u"\u2028",
                 Q(A(2048)) + " S5 B11 B2"});
    // FEFF stands in the 2049th place but sends nothing, so 'b' becomes the 2049th character and
    // the cut falls between 'b' and 'c'.
    c.push_back({"FEFF does not count", U(2048, u'a') + u"\uFEFFbc",
                 Q(A(2048) + "b") + " B11 \"c\" B2"});
    // If the swallowed LF were counted, it would be character 1 of the new paragraph and the cut
    // would come after 2048 letters instead of 2049.
    c.push_back({"swallowed LF does not count", u"\r\n" + U(2049, u'a'),
                 "B1 " + Q(A(2049)) + " B11 B2"});
    // The 10-tab limit: the cut comes right after the 11th tab.
    c.push_back({"10 tabs are not cut", U(10, u'\t') + u"b", Rep("S1", 10) + " \"b\" B2"});
    c.push_back({"11 tabs are cut", U(11, u'\t') + u"b", Rep("S1", 11) + " B11 \"b\" B2"});
    // The tabs need not be adjacent: ten, then 'x', then one more still reach eleven.
    c.push_back({"11th tab after a character", U(10, u'\t') + u"x\t",
                 Rep("S1", 10) + " \"x\" S1 B11 B2"});
    // Without a reset at the paragraph end, the twelve tabs together would pass the limit in the
    // second line.
    c.push_back({"tabs are counted per paragraph", U(6, u'\t') + u"\r\n" + U(6, u'\t'),
                 Rep("S1", 6) + " B1 " + Rep("S1", 6) + " B2"});
    // 22 = 2 * 11, so the second group reaches the limit exactly and gets its own B11 before B2.
    c.push_back({"tabs are counted per paragraph after a cut", U(22, u'\t'),
                 Rep("S1", 11) + " B11 " + Rep("S1", 11) + " B11 B2"});
    return c;
}

// Opens a fresh session on the bytes, reads to the end of input and returns the rendered calls.
// maxRead bounds the host's reads and must not change the result.
std::string ReadAllOf(const std::string &bytes, int32_t fileId, uint32_t maxRead = 0) {
    SessionOptions options;
    options.maxRead = maxRead;
    Session s(bytes, fileId, options);
    std::string out = s.ReadAll();
    // Checked here so that each case run through this helper also covers it. The check is not
    // fatal, so the transcript is still returned and compared.
    EXPECT_EQ(s.host.userMismatches, 0);
    return out;
}

// ------------------------------------------------------------ every form

TEST(UnicodeReaders, SharedCasesInEveryForm) {
    for (const Form &form : Forms()) {
        for (const TextCase &tc : SharedCases()) {
            // Reads of 3 bytes end in the middle of two-byte units and of longer UTF-8 sequences,
            // so the same expected string also proves that split input is put together correctly.
            for (uint32_t maxRead : {0u, 3u}) {
                SCOPED_TRACE(std::string(form.name) + " / " + tc.name +
                             " / maxRead " + std::to_string(maxRead));
                EXPECT_EQ(ReadAllOf(form.encode(tc.text), form.fileId, maxRead), tc.expected);
            }
        }
    }
}

// Reads one at a time with a host that answers 1 to every break.
std::vector<std::string> ReadEach(Session &s, size_t reads) {
    // Returns one rendered string per read. The break policy is not set here: the caller must open
    // the session with BreakPolicy::AlwaysOne for a read to stop at its first break.
    std::vector<std::string> out;
    for (size_t i = 0; i < reads; ++i) {
        // The host's call list keeps growing over the session, so the size before the read marks
        // where this read's own calls begin.
        const size_t before = s.host.calls.size();
        s.Read();
        std::vector<vstest::Call> tail(s.host.calls.begin() + static_cast<long>(before),
                                       s.host.calls.end());
        out.push_back(RecordingHost::Render(tail));
    }
    return out;
}

// The number of entries in reads also decides how many reads the test makes, so a final "B2" entry
// checks that reading again at the end just reports the end again.
struct AcrossCase {
    const char *name;
    std::u16string text;
    std::vector<std::string> reads;  // rendered calls of each read
};

TEST(UnicodeReaders, PairsAndCutsAcrossReads) {
    // Each read stops at its first break, so the second half of a pair is met by the next read.
    // For CR LF, read 1 sends "A" B1 at the CR, and read 2 drops the LF and sends "B" B2. For CR
    // LF CR, read 2 drops the LF, which completes the pair, so the last CR gives a B1 of its own.
    // For 2052 letters, the first read takes 2049 and leaves 3.
    const std::vector<AcrossCase> cases = {
        {"CR | LF", u"A\r\nB", {"\"A\" B1", "\"B\" B2", "B2"}},
        {"LF | CR", u"A\n\rB", {"\"A\" B1", "\"B\" B2", "B2"}},
        {"CR | CR", u"A\r\rB", {"\"A\" B1", "B1", "\"B\" B2"}},
        {"CR | LF | CR", u"A\r\n\rB", {"\"A\" B1", "B1", "\"B\" B2"}},
        {"paragraph separator | LF", u"A\u2029\nB", {"\"A\" B1", "B1", "\"B\" B2"}},
        {"cut | rest", U(2052, u'a'), {Q(A(2049)) + " B11", "\"aaa\" B2", "B2"}},
        {"cut | CR | LF swallowed", U(2049, u'a') + u"\r\nb",
         {Q(A(2049)) + " B11", "B1", "\"b\" B2"}},
        {"11 tabs | rest", U(11, u'\t') + u"x", {Rep("S1", 11) + " B11", "\"x\" B2"}},
    };
    for (const Form &form : Forms()) {
        for (const AcrossCase &tc : cases) {
            SCOPED_TRACE(std::string(form.name) + " / " + tc.name);
            SessionOptions options;
            options.policy = BreakPolicy::AlwaysOne;
            Session s(form.encode(tc.text), form.fileId, options);
            EXPECT_EQ(ReadEach(s, tc.reads.size()), tc.reads);
        }
    }
}

// A read that stops at a CR must not look ahead for the LF. It records the CR in prevChar, and the
// following read uses that to recognise the pair.
TEST(UnicodeReaders, ReadEndingAfterCrLeavesItInPrevChar) {
    for (const Form &form : Forms()) {
        SCOPED_TRACE(form.name);
        SessionOptions options;
        options.policy = BreakPolicy::AlwaysOne;
        Session s(form.encode(u"A\r\nB"), form.fileId, options);
        s.Read();
        EXPECT_EQ(s.proc->save.prevChar, 0x000D);
        // The input stands just after the CR.
        const auto saved = s.Save();
        // The saved bytes begin with the 32-bit stream position. It is copied out with memcpy
        // because a byte buffer need not be aligned for a uint32_t.
        uint32_t pos = 0;
        std::memcpy(&pos, saved.data(), sizeof pos);
        const size_t unit = form.fileId == VW_TYPE_UNICODE ? 2 : 1;
        // 'A' and CR are two units: with a two-byte UTF-16 signature the position is 2 + 2 * 2 =
        // 6, and in UTF-8 without a signature it is 0 + 2 * 1 = 2.
        EXPECT_EQ(pos, form.signatureSize + 2 * unit);
        s.Read();
        EXPECT_EQ(s.proc->save.prevChar, 'B');  // the end of input leaves prev alone
    }
}

// What each unit leaves in prev, seen in prevChar at the end of input (which
// leaves prev alone).
TEST(UnicodeReaders, PrevCharLeftByEachUnit) {
    // text is read to the end, and prev is the value that must then stand in prevChar.
    struct PrevCase {
        std::u16string text;
        uint16_t prev;
    };
    // A completed pair leaves 0 rather than its second half; otherwise the last CR of CR LF CR
    // would be swallowed as the partner of the LF. FEFF sends nothing yet is still remembered,
    // which is why it separates a CR from an LF. A cut leaves the last character in place.
    const std::vector<PrevCase> cases = {
        {u"", 0x0000},       {u"A", 'A'},           {u"A\r", 0x000D},
        {u"A\n", 0x000A},    {u"A\r\n", 0x0000},    {u"A\n\r", 0x0000},
        {u"A\r\n\r", 0x000D}, {u"A\t", 0x0009},     {u"A\u2028", 0x2028},
        {u"A\u2029", 0x2029}, {u"A\uFEFF", 0xFEFF},  {u"A\u4E2D", 0x4E2D},
        {U(2049, u'a'), 'a'},
    };
    for (const Form &form : Forms()) {
        for (const PrevCase &tc : cases) {
            SCOPED_TRACE(std::string(form.name) + " / prev " + std::to_string(tc.prev));
            Session s(form.encode(tc.text), form.fileId);
            s.ReadAll();
            // The cast lets units from 0x8000 up compare equal: held as a signed 16-bit value,
            // 0xFEFF would read as -257.
            EXPECT_EQ(static_cast<uint16_t>(s.proc->save.prevChar), tc.prev);
        }
    }
}

// The half-finished pair is part of the saved state. Restoring the position alone would put the
// input before the LF with no memory of the CR, and the LF would give an extra B1.
TEST(UnicodeReaders, CrLfPairSurvivesSaveAndRestore) {
    for (const Form &form : Forms()) {
        SCOPED_TRACE(form.name);
        SessionOptions options;
        options.policy = BreakPolicy::AlwaysOne;
        Session s(form.encode(u"A\r\nB\r\nC"), form.fileId, options);
        EXPECT_EQ(ReadEach(s, 1), std::vector<std::string>{"\"A\" B1"});
        const auto afterCr = s.Save();  // prevChar CR, position just after it
        EXPECT_EQ(ReadEach(s, 3), (std::vector<std::string>{"\"B\" B1", "\"C\" B2", "B2"}));
        // Makes sure the CR is gone before the restore, so that the swallowed LF below can only be
        // due to the restored prevChar.
        EXPECT_NE(s.proc->save.prevChar, 0x000D);
        ASSERT_EQ(s.Restore(afterCr), 0);
        // The restored CR swallows the LF again.
        EXPECT_EQ(ReadEach(s, 2), (std::vector<std::string>{"\"B\" B1", "\"C\" B2"}));
    }
}

// A save taken before the first read must rewind a session that has already reached the end of
// input. The text mixes a tab, both kinds of break and a non-ASCII character.
TEST(UnicodeReaders, RestoreOfTheStartReadsEverythingAgain) {
    for (const Form &form : Forms()) {
        SCOPED_TRACE(form.name);
        Session s(form.encode(u"x\ty\u2028z\r\n\u00E9"), form.fileId);
        const auto start = s.Save();
        const std::string first = s.ReadAll();
        EXPECT_EQ(first, "\"x\" S1 \"y\" S5 \"z\" B1 C(E9) B2");
        ASSERT_EQ(s.Restore(start), 0);
        EXPECT_EQ(s.ReadAll(), first);
    }
}

// A lone CR before the read, as a restored save area can bring it: the LF
// that begins the read is swallowed; a lone LF likewise swallows a CR.
TEST(UnicodeReaders, PrevCharFromTheSaveAreaPairsWithTheFirstUnit) {
    struct Case {
        int16_t prev;
        std::u16string text;
        std::string expected;
    };
    // Only the opposite half completes a pair: CR then LF, or LF then CR. An equal unit, a zero or
    // a paragraph separator leaves the first unit to give its own B1.
    const std::vector<Case> cases = {
        {0x000D, u"\nB", "\"B\" B2"},
        {0x000A, u"\rB", "\"B\" B2"},
        {0x000D, u"\rB", "B1 \"B\" B2"},
        {0x000A, u"\nB", "B1 \"B\" B2"},
        {0x0000, u"\nB", "B1 \"B\" B2"},
        {0x2029, u"\nB", "B1 \"B\" B2"},
    };
    for (const Form &form : Forms()) {
        for (const Case &tc : cases) {
            SCOPED_TRACE(std::string(form.name) + " / prev " + std::to_string(tc.prev));
            Session s(form.encode(tc.text), form.fileId);
            // Set before the first read, because only the first unit read is compared with this
            // value; after that each unit replaces it.
            s.proc->save.prevChar = tc.prev;
            EXPECT_EQ(s.ReadAll(), tc.expected);
        }
    }
}

// ------------------------------------------------------- UTF-16 only

struct BytesCase {
    const char *name;
    // A value containing a zero byte needs an explicit length, or the string would end there. A
    // letter from A to F after a hex escape must start a new literal, or it would be read as
    // another digit of the escape.
    std::string bytes;  // after the signature
    std::string expected;
};

TEST(Utf16Readers, ByteLevelCases) {
    // Low byte first. An incomplete unit at the end is dropped without a call, even after a CR.
    // Both bytes decide what a unit is: 0D 01 is 0x010D, not a CR followed by something else.
    const std::vector<BytesCase> little = {
        {"CR LF", std::string("\x41\x00\x0D\x00\x0A\x00\x42\x00", 8), "\"A\" B1 \"B\" B2"},
        {"odd final byte", std::string("\x41\x00\x42", 3), "\"A\" B2"},
        {"single byte", "\x41", "B2"},
        {"odd byte after CR", std::string("\x0D\x00\x0A", 3), "B1 B2"},
        {"surrogates one unit at a time", std::string("\x3D\xD8\x00\xDE", 4), "C(D83D) C(DE00) B2"},
        {"FFFE is a character", "\xFE\xFF", "C(FFFE) B2"},
        {"second FEFF sends nothing", std::string("\xFF\xFE\x41\x00", 4), "\"A\" B2"},
        {"high byte matters", std::string("\x0D\x01\x0A\x02", 4), "C(10D) C(20A) B2"},
    };
    // The same units with the high byte first, so the expected strings match the little-endian
    // table.
    const std::vector<BytesCase> big = {
        {"CR LF", std::string("\x00\x41\x00\x0D\x00\x0A\x00\x42", 8), "\"A\" B1 \"B\" B2"},
        {"odd final byte", std::string("\x00\x41\x42", 3), "\"A\" B2"},
        {"single byte", std::string("\x00", 1), "B2"},
        {"odd byte after CR", std::string("\x00\x0D\x00", 3), "B1 B2"},
        {"surrogates one unit at a time", std::string("\xD8\x3D\xDE\x00", 4), "C(D83D) C(DE00) B2"},
        {"FFFE is a character", "\xFF\xFE", "C(FFFE) B2"},
        {"second FEFF sends nothing", std::string("\xFE\xFF\x00\x41", 4), "\"A\" B2"},
        {"high byte matters", std::string("\x01\x0D\x02\x0A", 4), "C(10D) C(20A) B2"},
    };
    for (const BytesCase &tc : little) {
        SCOPED_TRACE(std::string("LE / ") + tc.name);
        EXPECT_EQ(ReadAllOf(kLeSignature + tc.bytes, VW_TYPE_UNICODE), tc.expected);
    }
    for (const BytesCase &tc : big) {
        SCOPED_TRACE(std::string("BE / ") + tc.name);
        EXPECT_EQ(ReadAllOf(kBeSignature + tc.bytes, VW_TYPE_UNICODE), tc.expected);
        // Without a signature the stream is read as big-endian. Cases that themselves begin with
        // FE FF or FF FE are left out, since their first two bytes would be taken as the
        // signature.
        if (tc.bytes.compare(0, 2, "\xFE\xFF") != 0 && tc.bytes.compare(0, 2, "\xFF\xFE") != 0) {
            SCOPED_TRACE("without signature");
            EXPECT_EQ(ReadAllOf(tc.bytes, VW_TYPE_UNICODE), tc.expected);
        }
    }
}

TEST(Utf16Readers, OddFinalByteIsDroppedAndCounted) {
    Session s(kLeSignature + std::string("\x41\x00\x42", 3), VW_TYPE_UNICODE);
    EXPECT_EQ(s.ReadAll(), "\"A\" B2");
    s.Save();
    // 2 signature bytes, 3 data bytes, one get-character at the end.
    EXPECT_EQ(s.proc->save.streamPos, 6u);
    // Another read at the end finds nothing but still counts one more get-character, so the
    // position moves from 6 to 7 although the file has only 5 bytes.
    EXPECT_EQ(s.ReadAll(), "B2");
    s.Save();
    EXPECT_EQ(s.proc->save.streamPos, 7u);
}

TEST(Utf16Readers, UnitSplitAcrossRefills) {
    // Host reads of odd sizes end buffers in the middle of a code unit.
    std::u16string text;
    // The units run from 0x4E00 to 0x4E31, so neighbours differ and a lost or shifted byte shows.
    // Among them are 0x4E0A and 0x4E0D, whose low bytes alone would look like LF and CR.
    for (int i = 0; i < 3000; ++i) text += static_cast<char16_t>(0x4E00 + i % 50);
    text += u"\r\n";
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "C(%X)", 0x4E00 + i % 50);
        if (i) expected += ' ';
        expected += buf;
        // i counts from 0, so 2048 is the 2049th character, where the cut falls. The remaining 951
        // stay below the limit, and the final CR LF gives the B1.
        if (i == 2048) expected += " B11";
    }
    expected += " B1 B2";
    // With 1, each unit is split. With 2047, the first host read holds the 2 signature bytes, 1022
    // whole units and half of the next.
    for (uint32_t maxRead : {0u, 1u, 2047u}) {
        SCOPED_TRACE(maxRead);
        EXPECT_EQ(ReadAllOf(kLeSignature + Le(text), VW_TYPE_UNICODE, maxRead), expected);
        EXPECT_EQ(ReadAllOf(kBeSignature + Be(text), VW_TYPE_UNICODE, maxRead), expected);
    }
}

// --------------------------------------------------------- UTF-8 only

TEST(Utf8Reader, DecodingCases) {
    // The lead byte fixes the length, and each further byte gives its low six bits without being
    // tested. C3 41 is 0xC0 + 0x01 = 0xC1, and E0 41 42 is 0x40 + 0x02 = 0x42, 'B'. Overlong forms
    // therefore decode to their plain value, and an encoded CR LF acts as a line end. A raw CR
    // inside a sequence is consumed as data: F0 9F 98 0D is 0x1F60D, sent as D83D DE0D. Values
    // above 0x10FFFF and the 5- and 6-byte forms give one FFFD for the whole sequence.
    const std::vector<BytesCase> cases = {
        {"cafe", "caf\xC3\xA9", "\"caf\" C(E9) B2"},
        {"4-byte form gives its surrogate pair", "\xF0\x9F\x98\x80", "C(D83D) C(DE00) B2"},
        {"4-byte form consumes its four bytes", "\xF0\x9F\x98\x80" "A", "C(D83D) C(DE00) \"A\" B2"},
        {"extension B", "\xF0\xA0\xAE\xB7", "C(D842) C(DFB7) B2"},
        {"first beyond 16 bits", "\xF0\x90\x80\x80", "C(D800) C(DC00) B2"},
        {"last code point", "\xF4\x8F\xBF\xBF", "C(DBFF) C(DFFF) B2"},
        {"beyond the last code point", "\xF4\x90\x80\x80" "A", "C(FFFD) \"A\" B2"},
        {"overlong in four bytes", "\xF0\x80\x81\x81", "\"A\" B2"},
        {"4-byte form ending in CR", "\xF0\x9F\x98\x0D" "A", "C(D83D) C(DE0D) \"A\" B2"},
        {"5-byte form", "\xF8\x88\x80\x80\x80" "A", "C(FFFD) \"A\" B2"},
        {"6-byte form", "\xFC\x84\x80\x80\x80\x80" "A", "C(FFFD) \"A\" B2"},
        {"lone continuation 80", "\x80", "C(0) B2"},
        {"lone continuation BF between letters", "A\xBF" "B", "\"A\" C(0) \"B\" B2"},
        {"FE", "\xFE", "C(0) B2"},
        {"FF", "\xFF", "C(0) B2"},
        {"C0 80", "\xC0\x80", "C(0) B2"},
        {"C3 41 takes the letter", "\xC3\x41", "C(C1) B2"},
        {"C3 41 42", "\xC3\x41\x42", "C(C1) \"B\" B2"},
        {"C3 0D takes the CR", "\xC3\x0D\x0A" "B", "C(CD) B1 \"B\" B2"},
        {"E0 41 42: further bytes not tested", "\xE0\x41\x42", "\"B\" B2"},
        {"overlong letter", "\xC1\x81", "\"A\" B2"},
        {"overlong CR LF is a line end", "A\xC0\x8D\xC0\x8A" "B", "\"A\" B1 \"B\" B2"},
        {"overlong zero in three bytes", "\xE0\x80\x80", "C(0) B2"},
        {"encoded surrogate", "\xED\xA0\x80", "C(D800) B2"},
        {"line separator", "\xE2\x80\xA8", "S5 B2"},
        {"paragraph separator", "A\xE2\x80\xA9" "B", "\"A\" B1 \"B\" B2"},
        {"EF BB BF inside the text", "A\xEF\xBB\xBF" "B", "\"AB\" B2"},
        {"top of the BMP", "\xEF\xBF\xBF", "C(FFFF) B2"},
        {"truncated C3 at the end", "A\xC3", "\"A\" C(FF) B2"},
        {"truncated E2 82 at the end", "A\xE2\x82", "\"A\" C(20BF) B2"},
        {"truncated E2 at the end", "\xE2", "C(2FFF) B2"},
        {"truncated F0 at the end", "A\xF0", "\"A\" C(D8BF) C(DFFF) B2"},
        {"truncated F4 at the end", "A\xF4", "\"A\" C(FFFD) B2"},
        {"truncated after CR", "\r\xC3", "B1 C(FF) B2"},
    };
    for (const BytesCase &tc : cases) {
        for (const Form &form : Forms()) {
            // The table holds raw UTF-8 bytes, so the UTF-16 forms do not apply.
            if (form.fileId == VW_TYPE_UNICODE) continue;
            // Forms without a signature get the bare bytes, and the others have EF BB BF put in
            // front, as their file type needs it to be read as UTF-8.
            const std::string sig = form.signatureSize ? kUtf8Signature : "";
            for (uint32_t maxRead : {0u, 1u}) {
                SCOPED_TRACE(std::string(form.name) + " / " + tc.name + " / maxRead " +
                             std::to_string(maxRead));
                EXPECT_EQ(ReadAllOf(sig + tc.bytes, form.fileId, maxRead), tc.expected);
            }
        }
    }
}

// Each missing byte is taken as 0xFF, which adds six one bits: E2 82 becomes 0x2000 + 0x80 + 0x3F
// = 0x20BF. In the same way a lone F0 becomes 0x3FFFF, sent as the pair D8BF DFFF.
TEST(Utf8Reader, TruncatedSequenceCountsTheEndPositions) {
    Session s("A\xE2\x82", VW_TYPE_UTF8);
    EXPECT_EQ(s.ReadAll(), "\"A\" C(20BF) B2");
    s.Save();
    // 3 bytes, one missing byte taken as 0xFF at the end, then the end.
    EXPECT_EQ(s.proc->save.streamPos, 5u);
}

TEST(Utf8Reader, MultiByteCharactersCountOnceTowardsTheLimit) {
    std::string bytes;
    // Two bytes each, 4100 in all: a limit counted in bytes would cut after about half as many
    // characters.
    for (int i = 0; i < 2050; ++i) bytes += "\xC3\xA9";
    EXPECT_EQ(ReadAllOf(bytes, VW_TYPE_UTF8),
              Rep("C(E9)", 2049) + " B11 C(E9) B2");
    std::string four;
    // 2049 pairs are 4098 units. The 2049th unit is the first half of pair 1025, so the cut waits
    // for its second half, and the 1024 pairs left are 2048 units, which need no cut.
    for (int i = 0; i < 2049; ++i) four += "\xF0\x9F\x98\x80";
    // Each counts twice, as its two units do in UTF-16; the cut never falls
    // inside a pair, so the paragraph ends at 2050 units.
    EXPECT_EQ(ReadAllOf(four, VW_TYPE_UTF8),
              Rep("C(D83D) C(DE00)", 1025) + " B11 " + Rep("C(D83D) C(DE00)", 1024) + " B2");
    // Here the second half of the pair is exactly the 2049th unit, so the cut comes right after
    // the pair with no unit over the limit.
    EXPECT_EQ(ReadAllOf(A(2047) + "\xF0\x9F\x98\x80" + "b", VW_TYPE_UTF8),
              Q(A(2047)) + " C(D83D) C(DE00) B11 \"b\" B2");
}

TEST(Utf8Reader, SequenceSplitAcrossRefillsAndReadsEndBetweenSequences) {
    // 2047 letters put the three bytes of 0x4E2D across the first refill.
    const std::string bytes = A(2047) + "\xE4\xB8\xAD" + "\r\n" + "\xE4\xB8\xAD";
    // The first paragraph has 2047 + 1 = 2048 characters, one short of a cut, so its only break is
    // the B1 of the CR LF.
    EXPECT_EQ(ReadAllOf(bytes, VW_TYPE_UTF8), Q(A(2047)) + " C(4E2D) B1 C(4E2D) B2");
    SessionOptions options;
    options.policy = BreakPolicy::AlwaysOne;
    // The cut after 2049 characters falls right after a whole sequence.
    Session s(A(2048) + "\xE4\xB8\xAD" "\xE4\xB8\xAD", VW_TYPE_UTF8, options);
    // The second read must begin at a lead byte. Had the first one consumed part of the next
    // sequence, the second character would not come out as 4E2D.
    EXPECT_EQ(ReadEach(s, 2), (std::vector<std::string>{Q(A(2048)) + " C(4E2D) B11",
                                                        "C(4E2D) B2"}));
}

}  // namespace
