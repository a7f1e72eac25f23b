// MIME header recognition over sequences of lines, quoted-printable bodies,
// and the string helpers msubstr, mtolower and mtolowern, also through their
// exported C names.
#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "line_fixture.h"
#include "scan/mime_headers.h"
#include "vs_text/vs_text_api.h"

namespace {

using vstest::MakeLine;
using vstest::TextOf;
using namespace vs_text;

// Takes exactly length bytes and does not stop at a zero, so a stray zero inside the field makes a
// comparison fail. The terminator after the text is therefore checked separately by the tests that
// care about it.
std::string Field(const MimeText &t) { return std::string(t.text, t.length); }

// A scan state just after a keyword line opened MIME header mode, fed one
// line at a time the way the scanner hands over lines outside encoded data.
class MimeHeaders : public ::testing::Test {
protected:
    // Clears the whole state, padding included, so that NotAHeaderChangesNothing can compare it
    // with memcmp. The table tests call this again before each case, because all cases of one test
    // share the same scan and a boundary or name found earlier would otherwise linger.
    void SetUp() override {
        std::memset(&scan, 0, sizeof scan);
        scan.mimeState = MIME_PART;
        scan.encoding = ENC_MIME_UNKNOWN;
    }
    // The line after the recogniser has seen it.
    LineRecord Feed(const std::string &text) {
        // The recogniser may rewrite the text and set lineFlags, so the changed line is handed
        // back by value. What it learns about the message stays in scan and affects the next call.
        LineRecord line = MakeLine(text);
        // The choice depends on what earlier lines did: the blank line that ends quoted-printable
        // headers sets SCAN_QUOTED, and a delimiter clears it. The same text can thus be decoded
        // as body or read as a header, depending on its place in the sequence.
        if (scan.scanFlags & SCAN_QUOTED) {
            vs_text::CheckQuotedData(&line, &scan);
        } else {
            vs_text::LookForMimeHeaders(&line, &scan);
        }
        return line;
    }
    // Feeds the line as well as reporting on it, so each call moves the state on by one line.
    uint16_t FlagsOf(const std::string &text) { return Feed(text).lineFlags; }
    // Suits only lines that must raise no flag. A blank line that opens base64 data returns
    // LINE_DATA_BEGIN and has to go through FlagsOf instead.
    void FeedAll(std::initializer_list<const char *> lines) {
        for (const char *l : lines) EXPECT_EQ(FlagsOf(l), 0) << l;
    }
    // Has no initial value of its own; SetUp fills it before each test.
    ScanState scan;
};

// ---- boundaries ---------------------------------------------------------

struct BoundaryCase {
    // Becomes part of the test's name, so it has to be unique and made of characters that
    // googletest accepts there.
    const char *name;
    std::vector<std::string> lines;
    // The delimiter as it stands in the body, with its two leading hyphens, not the bare parameter
    // value.
    std::string boundary;
    // In the table this is 1 when only the Content-Type line itself was fed and 2 once a folded
    // line has followed it, whichever line held the boundary.
    uint16_t contentTypeCont;
};

// MimeHeaders already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BoundaryTest : public MimeHeaders, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(BoundaryTest, GivesBothDelimiters) {
    const BoundaryCase &c = GetParam();
    for (const std::string &l : c.lines) EXPECT_EQ(FlagsOf(l), 0);
    EXPECT_EQ(Field(scan.boundary), c.boundary);
    EXPECT_EQ(Field(scan.closeBoundary), c.boundary + "--");
    // length does not count the terminator, so the zero must sit at exactly text[length].
    EXPECT_EQ(scan.boundary.text[scan.boundary.length], 0);
    EXPECT_EQ(scan.closeBoundary.text[scan.closeBoundary.length], 0);
    // Compared whole rather than by bit: no blank line was fed, so MIME_PREAMBLE must not be set
    // yet.
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY);
    EXPECT_EQ(scan.contentTypeCont, c.contentTypeCont);
    EXPECT_EQ(scan.encoding, ENC_MIME_UNKNOWN);
}

// ExtendedSections, traced: section 0 is marked as encoded by its second star, so its charset and
// language are dropped and x%2Dy becomes x-y. Section 1 has no such star, so z%41 is kept
// literally, giving "--x-yz%41". In QuotedWithBlanks the semicolon inside the quotes belongs to
// the value and the x after them does not, while an unclosed quote takes the rest of the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundaryTest,
    ::testing::Values(
        BoundaryCase{"Quoted", {"Content-Type: multipart/mixed; boundary=\"XyZ\""}, "--XyZ", 1},
        BoundaryCase{"Unquoted", {"Content-Type: multipart/mixed; boundary=XyZ"}, "--XyZ", 1},
        // A folded line may be followed by more of the field.
        BoundaryCase{"OnTheNextLine", {"Content-Type: multipart/mixed;", "\tboundary=abc"}, "--abc", 2},
        BoundaryCase{"OnTheThirdLine",
                     {"Content-Type: multipart/mixed;", "\tfoo=\"bar\";", "\tboundary=\"BB\""}, "--BB", 2},
        BoundaryCase{"AfterManyFoldedLines",
                     {"Content-Type: multipart/mixed;", " a=1;", " b=2;", "\tc=3;", " BOUNDARY=late",
                      " d=4"},
                     "--late", 2},
        BoundaryCase{"BlanksAroundTheEqualsSign", {"Content-Type: multipart/mixed;", " boundary = \"xy\""},
                     "--xy", 2},
        // A word that only begins with "boundary" is another parameter.
        BoundaryCase{"AfterALongerWord",
                     {"Content-Type: multipart/mixed; boundary-count=3;", " boundary=\"BB\""}, "--BB", 2},
        // RFC 2231: a value in sections, and percent-encoded values.
        BoundaryCase{"Sections",
                     {"Content-Type: multipart/mixed;", " boundary*0=\"ab\";", " boundary*1=\"cd\""},
                     "--abcd", 2},
        BoundaryCase{"SectionsOnOneLine",
                     {"Content-Type: multipart/mixed; boundary*0=ab; boundary*1=cd; boundary*2=ef"},
                     "--abcdef", 1},
        BoundaryCase{"Extended", {"Content-Type: multipart/mixed; boundary*=us-ascii''a%41b"}, "--aAb", 1},
        BoundaryCase{"ExtendedSections",
                     {"Content-Type: multipart/mixed;", " boundary*0*=us-ascii'en'x%2Dy;", " boundary*1=z%41"},
                     "--x-yz%41", 2},
        BoundaryCase{"AnyCaseKeyValueKeepsCase",
                     {"CONTENT-TYPE: Multipart/Mixed; BOUNDARY=\"AbC\""}, "--AbC", 1},
        BoundaryCase{"QuotedWithBlanks", {"Content-Type: multipart/mixed; boundary=\"a b;c\" x"},
                     "--a b;c", 1},
        // A bare token ends at what may not be part of it.
        BoundaryCase{"UnquotedThenParameter",
                     {"Content-Type: multipart/mixed; boundary=XyZ; charset=us-ascii"}, "--XyZ", 1},
        BoundaryCase{"UnquotedThenBlank", {"Content-Type: multipart/mixed; boundary=XyZ "}, "--XyZ", 1},
        BoundaryCase{"Empty", {"Content-Type: multipart/mixed; boundary=\"\""}, "--", 1},
        BoundaryCase{"QuoteNotClosed", {"Content-Type: multipart/mixed; boundary=\"=_x"}, "--=_x", 1}),
    [](const auto &info) { return std::string(info.param.name); });

// 76 characters of value and the two hyphens: the closing delimiter's two
// more still fit its 80 characters.
TEST_F(MimeHeaders, LongBoundaryIsClippedSoTheClosingDelimiterFits) {
    std::string value;
    // Neighbouring characters differ, so a value clipped at the wrong end or shifted by one cannot
    // pass for the right one.
    for (int i = 0; i < 100; ++i) value.push_back(static_cast<char>('A' + i % 26));
    std::memset(scan.decodeTable, 0xEE, sizeof scan.decodeTable);  // what follows the field
    Feed("Content-Type: multipart/mixed; boundary=\"" + value + "\"");
    EXPECT_EQ(Field(scan.boundary), "--" + value.substr(0, 76));
    EXPECT_EQ(scan.boundary.length, 78);
    EXPECT_EQ(Field(scan.closeBoundary), "--" + value.substr(0, 76) + "--");
    EXPECT_EQ(scan.closeBoundary.length, 80);
    EXPECT_EQ(scan.closeBoundary.text[80], 0);
    // A write beyond the closing delimiter's terminator would have changed the filler here.
    for (uint8_t b : scan.decodeTable) ASSERT_EQ(b, 0xEE);
}

// The field ends at the first line that is not folded: neither it (after
// the line right after the Content-Type line) nor any line after it is
// searched, and a later section has no value to add to.
TEST_F(MimeHeaders, LinesAfterTheFieldAreNotSearched) {
    // In turn: an unfolded line straight after a folded one, a folded line that belongs to another
    // field, an indented line after the blank line, and a section 1 without a section 0.
    const std::vector<std::vector<const char *>> blocks = {
        {"Content-Type: multipart/mixed;", "\tcharset=us-ascii;", "X-Note: boundary=no"},
        {"Content-Type: multipart/mixed;", "\tcharset=us-ascii;", "X-Note: x", " boundary=no"},
        {"Content-Type: text/plain", "", " an indented body line, boundary=no"},
        {"Content-Type: multipart/mixed; boundary*1=no"},
    };
    for (const auto &block : blocks) {
        SetUp();
        for (const char *l : block) Feed(l);
        // Only the boundary bit is tested, as the blocks need not agree on the rest of the state.
        EXPECT_EQ(scan.mimeState & MIME_BOUNDARY, 0) << block.back();
    }
}

// A Content-Type line right after another starts the search afresh.
TEST_F(MimeHeaders, ContentTypeLineAfterContentTypeLine) {
    // The second line is looked at as a possible continuation of the first and must still count as
    // a new field. Otherwise the folded line after it would not be searched for its boundary.
    FeedAll({"Content-Type: text/plain", "Content-Type: multipart/mixed;", " boundary=b2"});
    EXPECT_EQ(Field(scan.boundary), "--b2");
}

// ---- names ------------------------------------------------------------------

TEST_F(MimeHeaders, NameValues) {
    // The key matches in any case while the value keeps its own. The last row shows that a
    // carriage return before the closing quote is dropped from the name.
    const struct {
        const char *line;
        std::string name;
    } cases[] = {
        {"Content-Type: application/pdf; name=report.pdf; x=1", "report.pdf"},  // ; ends it
        {"Content-Type: application/pdf; name=\"a b.pdf\"", "a b.pdf"},
        {"Content-Disposition: attachment; filename=\"a.zip\"", "a.zip"},
        {"content-disposition: inline; FILENAME=Mixed.Case", "Mixed.Case"},
        {"Content-Disposition: attachment; name=\"x\r\"", "x"},
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_EQ(FlagsOf(c.line), 0) << c.line;
        EXPECT_EQ(Field(scan.mimeName), c.name) << c.line;
        EXPECT_EQ(scan.mimeName.text[scan.mimeName.length], 0);
    }
}

TEST_F(MimeHeaders, LongNameIsClippedTo80) {
    const std::string value(120, 'n');
    std::memset(&scan.boundary, 0xEE, sizeof scan.boundary);  // what follows the field
    Feed("Content-Disposition: attachment; filename=" + value);
    EXPECT_EQ(Field(scan.mimeName), value.substr(0, 80));
    EXPECT_EQ(scan.mimeName.text[80], 0);
    // The line gives no boundary, so its length must still hold the filler. Any other value means
    // the clipped name ran out of its field.
    EXPECT_EQ(scan.boundary.length, 0xEE);
}

TEST_F(MimeHeaders, NameOnTheLineAfterContentType) {
    FeedAll({"Content-Type: image/png;", " name=\"pic.png\""});
    EXPECT_EQ(Field(scan.mimeName), "pic.png");
    // The name was taken from a folded line, which counts as a continuation just as it does for a
    // boundary.
    EXPECT_EQ(scan.contentTypeCont, 2);
}

// ---- transfer encodings -----------------------------------------------------

TEST_F(MimeHeaders, TransferEncodingValues) {
    // Blanks around the value are skipped and its case is ignored, but it must match in full:
    // "base6" is not taken for base64. A missing or unlisted value gives ENC_MIME_UNKNOWN.
    const struct {
        const char *line;
        uint16_t encoding;
    } cases[] = {
        {"Content-Transfer-Encoding:   BASE64", ENC_BASE64},
        {"Content-Transfer-Encoding:base64", ENC_BASE64},
        {"content-transfer-encoding: \t base64 ", ENC_BASE64},
        {"Content-Transfer-Encoding: Quoted-Printable", ENC_QUOTED},
        {"Content-Transfer-Encoding: 7bit", ENC_MIME_UNKNOWN},
        {"Content-Transfer-Encoding: base6", ENC_MIME_UNKNOWN},
        {"Content-Transfer-Encoding:", ENC_MIME_UNKNOWN},
    };
    for (const auto &c : cases) {
        SetUp();
        // SetUp leaves ENC_MIME_UNKNOWN, the very result some rows expect. Starting from ENC_NONE
        // shows that the header line set the value.
        scan.encoding = ENC_NONE;
        EXPECT_EQ(FlagsOf(c.line), 0) << c.line;
        EXPECT_EQ(scan.encoding, c.encoding) << c.line;
    }
}

TEST_F(MimeHeaders, TransferEncodingOnTheLineAfterContentType) {
    FeedAll({"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64"});
    EXPECT_EQ(scan.encoding, ENC_BASE64);
    // The second line is not folded, so it ends the Content-Type field and resets the count, yet
    // it is still recognised as a header in its own right.
    EXPECT_EQ(scan.contentTypeCont, 0);
}

TEST_F(MimeHeaders, NotAHeaderChangesNothing) {
    ScanState before;
    // Copied bytewise, so that padding cannot make the later memcmp differ.
    std::memcpy(&before, &scan, sizeof scan);
    // A line shorter than the keyword, a misspelt one, and one with the keyword not at its start.
    // No Content-Type line came before them, so their parameters must not be searched as a
    // continuation either.
    for (const char *l : {"Content", "Content-Typ: x; boundary=b", "X-Content-Type: a; name=n"}) {
        EXPECT_EQ(FlagsOf(l), 0) << l;
    }
    EXPECT_EQ(std::memcmp(&scan, &before, sizeof scan), 0);
}

// ---- a message, line by line ------------------------------------------------

TEST_F(MimeHeaders, MultipartWithPreambleAndBase64Part) {
    FeedAll({"Content-Type: multipart/mixed; boundary=\"XyZ\"", "Subject: x"});
    EXPECT_EQ(FlagsOf(""), 0);  // end of the top headers: the preamble begins
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY | MIME_PREAMBLE);
    // A blank line within the preamble ends no headers, so it must neither raise a flag nor change
    // the state.
    FeedAll({"This is a multi-part message.", ""});
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY | MIME_PREAMBLE);
    EXPECT_EQ(TextOf(Feed("--XyZ")), "--XyZ");  // first delimiter, shown as it is
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY | MIME_IN_PARTS);
    FeedAll({"Content-Type: image/png; name=\"pic.png\"", "Content-Transfer-Encoding: base64"});
    // The same empty line that only opened the preamble above now ends a part's headers, and with
    // base64 in force it announces data.
    EXPECT_EQ(FlagsOf(""), LINE_DATA_BEGIN);
    EXPECT_EQ(scan.encoding, ENC_BASE64);
    EXPECT_EQ(Field(scan.mimeName), "pic.png");
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY | MIME_IN_PARTS);
    // Base64 is reported through the line's flag alone; a scan flag is kept for quoted-printable
    // bodies.
    EXPECT_EQ(scan.scanFlags, 0);
}

TEST_F(MimeHeaders, FirstDelimiterRightAfterTheHeaders) {
    FeedAll({"Content-Type: multipart/alternative;", " boundary=b1", ""});
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY | MIME_PREAMBLE);
    // The second "--b1" finds MIME_IN_PARTS already set and leaves the state as the first one did.
    // The part names no transfer encoding, so its blank line raises no flag.
    FeedAll({"--b1", "Content-Type: text/plain", "", "text", "--b1"});
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY | MIME_IN_PARTS);
    EXPECT_EQ(scan.scanFlags, 0);
}

TEST_F(MimeHeaders, SinglePartBase64) {
    FeedAll({"Content-Type: application/octet-stream; name=a.bin", "Content-Transfer-Encoding: base64"});
    // Without a multipart boundary the first blank line leads straight to the data.
    EXPECT_EQ(FlagsOf(""), LINE_DATA_BEGIN);
    EXPECT_EQ(scan.mimeState, MIME_PART);  // no boundary: no preamble
}

TEST_F(MimeHeaders, ContentTypeDirectlyBeforeTheBlankLine) {
    FeedAll({"Content-Transfer-Encoding: base64", "Content-Type: application/octet-stream"});
    EXPECT_EQ(scan.contentTypeCont, 1);
    EXPECT_EQ(FlagsOf(""), LINE_DATA_BEGIN);  // searched as the next line, and still the end
    EXPECT_EQ(scan.contentTypeCont, 0);
}

TEST_F(MimeHeaders, BlankLineAfterClosingDelimiterIsNoHeaderEnd) {
    // Set by hand to the state of a closed message with an encoding left over. Without MIME_CLOSED
    // the blank line would open base64 data, or set SCAN_QUOTED in the second half.
    scan.mimeState = MIME_PART | MIME_BOUNDARY | MIME_IN_PARTS | MIME_CLOSED;
    scan.encoding = ENC_BASE64;
    EXPECT_EQ(FlagsOf(""), 0);
    scan.encoding = ENC_QUOTED;
    EXPECT_EQ(FlagsOf(""), 0);
    EXPECT_EQ(scan.scanFlags, 0);
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY | MIME_IN_PARTS | MIME_CLOSED);
}

// ---- quoted-printable bodies ------------------------------------------------

class QuotedBody : public MimeHeaders {
protected:
    void SetUp() override {
        // Must come first, since it clears the state that the following lines build up.
        MimeHeaders::SetUp();
        FeedAll({"Content-Type: multipart/mixed; boundary=\"XyZ\"", "", "--XyZ",
                 "Content-Type: text/plain; charset=iso-8859-1",
                 "Content-Transfer-Encoding: quoted-printable"});
        // Unlike base64, a quoted-printable body raises no line flag. SCAN_QUOTED is the signal,
        // and it makes Feed send the next line to CheckQuotedData.
        EXPECT_EQ(FlagsOf(""), 0);
        EXPECT_EQ(scan.scanFlags, SCAN_QUOTED);
    }
};

TEST_F(QuotedBody, LinesAreDecoded) {
    LineRecord line = Feed("caf=E9 =3D x=");
    // =E9 and =3D become one byte each, and the "=" of the soft break at the end leaves a zero
    // byte, nine bytes in all. The explicit 9 is needed because a plain literal would end at that
    // zero.
    EXPECT_EQ(TextOf(line), std::string("caf\xE9 = x\0", 9));
    EXPECT_EQ(line.lineFlags, LINE_DECODED);
    EXPECT_EQ(scan.scanFlags, SCAN_QUOTED);
}

TEST_F(QuotedBody, DelimiterEndsTheBody) {
    LineRecord line = Feed("--XyZ");
    EXPECT_EQ(TextOf(line), "--XyZ");
    EXPECT_EQ(line.lineFlags, 0);
    EXPECT_EQ(scan.scanFlags, 0);
    EXPECT_EQ(scan.mimeState, MIME_PART | MIME_BOUNDARY | MIME_IN_PARTS);
    // The next part gives no transfer encoding: it is not quoted-printable.
    FeedAll({"Content-Type: text/plain", ""});
    EXPECT_EQ(scan.scanFlags, 0);
    // The delimiter took the quoted-printable setting with it, so this line goes to the header
    // recogniser and keeps its "=3D".
    EXPECT_EQ(TextOf(Feed("a=3Db")), "a=3Db");
}

TEST_F(QuotedBody, ClosingDelimiterEndsTheMessage) {
    LineRecord line = Feed("--XyZ--");
    EXPECT_EQ(TextOf(line), "--XyZ--");
    EXPECT_EQ(line.lineFlags, 0);
    EXPECT_EQ(scan.scanFlags, 0);
    // MIME_PART is gone, whereas an ordinary delimiter keeps it.
    EXPECT_EQ(scan.mimeState, MIME_BOUNDARY | MIME_IN_PARTS);
}

TEST_F(QuotedBody, NextQuotedPartIsDecodedAgain) {
    // The delimiter is seen by CheckQuotedData, which clears SCAN_QUOTED; that is why the next two
    // lines are read as headers and can switch decoding on again.
    FeedAll({"--XyZ", "Content-Transfer-Encoding: quoted-printable", ""});
    EXPECT_EQ(scan.scanFlags, SCAN_QUOTED);
    EXPECT_EQ(TextOf(Feed("=41")), "A");
}

TEST(CheckQuotedData, WithoutBoundaryEveryLineIsDecoded) {
    ScanState scan;
    std::memset(&scan, 0, sizeof scan);
    scan.scanFlags = SCAN_QUOTED;
    scan.mimeState = MIME_PART;
    // Looks like a delimiter, but MIME_BOUNDARY is not set, so the hyphens stay and =41 becomes
    // "A".
    LineRecord line = MakeLine("--x=41");
    vs_text::CheckQuotedData(&line, &scan);
    EXPECT_EQ(TextOf(line), "--xA");
    EXPECT_EQ(scan.scanFlags, SCAN_QUOTED);
}

// ---- string helpers ---------------------------------------------------------

// strcmpn's answer for a delimiter: every byte up to its length or its zero,
// and an empty one only before an empty line.
TEST(BeginsWithDelimiter, ComparesUpToTheDelimitersLengthOrZero) {
    const struct {
        // A std::string, because two rows hold a zero inside the text that a char pointer would
        // cut off.
        std::string delimiter;
        // With length 2, "--b1" matches "--x" because only the hyphens are compared. With length 0
        // the first byte of the text decides: an empty delimiter matches only an empty line, but
        // "--b1" matches anything.
        uint8_t length;  // as stored; may be shorter than the text
        std::string line;
        bool begins;
    } cases[] = {
        {"--b1", 4, "--b1", true},       {"--b1", 4, "--b1--", true}, {"--b1", 4, "--b", false},
        {"--b1", 4, "-b1", false},       {"--b1", 4, "x--b1", false}, {"--b1", 4, "", false},
        {"--b1", 2, "--x", true},        {"", 0, "", true},           {"", 0, "text", false},
        {"--b1", 0, "text", true},  // nothing to compare
        // A zero within the length ends the comparison, even at the line's end.
        {std::string("--b\0x", 5), 5, "--b", true}, {std::string("--b\0x", 5), 5, "--bx", true},
        {std::string("--b\0x", 5), 5, "--c", false},
    };
    for (const auto &c : cases) {
        MimeText delimiter{};
        // size() + 1 copies the terminator too.
        std::memcpy(delimiter.text, c.delimiter.c_str(), c.delimiter.size() + 1);
        delimiter.length = c.length;
        const LineRecord line = MakeLine(c.line);
        EXPECT_EQ(BeginsWithDelimiter(&line, delimiter), c.begins) << c.delimiter << " / " << c.line;
    }
}

TEST(Msubstr, FirstOccurrenceWithinHayLen) {
    const struct {
        const char *hay;
        uint16_t hayLen;
        const char *needle;
        uint16_t needleLen;
        // 0 when found and -1 when not; the position comes back only through index.
        int16_t result;
        uint16_t index;  // 999: left as it was
    } cases[] = {
        {"abcabc", 6, "ca", 2, 0, 2},   {"abcabc", 6, "bc", 2, 0, 1},
        {"abc", 3, "abcd", 4, -1, 999}, {"abc", 3, "", 0, 0, 0},
        {"", 0, "", 0, 0, 0},           {"abc", 3, "abc", 3, 0, 0},
        {"abc", 3, "d", 1, -1, 999},    {"abcdef", 3, "de", 2, -1, 999},
        {"abcdef", 6, "f", 1, 0, 5},    {"aab", 3, "ab", 2, 0, 1},
        {"abcdef", 5, "ef", 2, -1, 999},
    };
    for (const auto &c : cases) {
        // A value no row can yield as a position, so an index written despite a failed search
        // shows up.
        uint16_t index = 999;
        // A match must lie wholly within hayLen: "ef" in "abcdef" starts at 4 and would need byte
        // 5, so a hayLen of 5 gives -1. In "aab" the attempt at 0 fails on its second byte and the
        // search goes on from 1.
        EXPECT_EQ(vs_text::msubstr(c.hay, c.hayLen, c.needle, c.needleLen, &index), c.result)
            << c.hay << " / " << c.needle;
        EXPECT_EQ(index, c.index) << c.hay << " / " << c.needle;
    }
}

TEST(Mtolower, OnlyAsciiCapitals) {
    char out[32];
    // Leaves no zero in the buffer, so the string compared below ends only if mtolower writes its
    // own terminator.
    std::memset(out, 'x', sizeof out);
    // "@" and "[" are the ASCII neighbours of "A" and "Z" and catch a range that is one too wide;
    // the byte C0 must pass unchanged.
    vs_text::mtolower("MiXeD 123 @[\xC0Z", out);
    EXPECT_STREQ(out, "mixed 123 @[\xC0z");
}

TEST(Mtolowern, StopsAtNOrTheZero) {
    const struct {
        const char *src;
        // Does not count the terminator: n = 3 turns "ABCDEF" into "abc" plus a zero, so the
        // output needs room for n + 1 bytes.
        uint16_t n;
        std::string out;
    } cases[] = {{"ABCDEF", 3, "abc"}, {"AB", 5, "ab"}, {"ABC", 0, ""}, {"Content-Type: X", 13, "content-type:"}};
    for (const auto &c : cases) {
        char out[32];
        std::memset(out, 'x', sizeof out);
        vs_text::mtolowern(c.src, out, c.n);
        EXPECT_EQ(std::string(out), c.out) << c.src;
        // The terminator is at out[size], so the byte after it must still be filler. This also
        // shows that a short source such as "AB" with n = 5 is not padded with zeros.
        EXPECT_EQ(out[c.out.size() + 1], 'x') << "wrote past its terminator";
    }
}

// ---- exported C names -------------------------------------------------------

TEST(MimeExports, CNamesForwardToTheFilter) {
    uint16_t index = 0;
    // The leading :: selects the exported function; the tests above call the one in vs_text.
    EXPECT_EQ(::msubstr("abcabc", 6, "ca", 2, &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(::msubstr("abc", 3, "abcd", 4, &index), -1);
    char out[8];
    ::mtolower("AbC", out);
    EXPECT_STREQ(out, "abc");

    ScanState scan;
    std::memset(&scan, 0, sizeof scan);
    scan.mimeState = MIME_PART;
    LineRecord line = MakeLine("Content-Type: multipart/mixed; boundary=q");
    ::LookForMimeHeaders(&line, &scan);
    EXPECT_EQ(Field(scan.boundary), "--q");
    // No header lines were fed to announce quoted-printable, so the flag is set by hand. The
    // boundary "--q" found above stays in force, but "=41" does not begin with it and is decoded.
    scan.scanFlags = SCAN_QUOTED;
    line = MakeLine("=41");
    ::CheckQuotedData(&line, &scan);
    EXPECT_EQ(TextOf(line), "A");
}

}  // namespace
