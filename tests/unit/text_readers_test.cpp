// The 8-bit and 7-bit text readers through the exported entry points, with
// the exact stream of output calls: chunked reads, line ends, the line limit
// and double-byte pairs cut at it, mail headers, MIME messages (preamble,
// quoted-printable, base64), uuencoded, xxencoded and table-encoded blocks
// with their markers, and the 7-bit reader's dropping of bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "frame/textproc.h"
#include "session.h"

namespace {

using vstest::BreakPolicy;
using vstest::RecordingHost;
using vstest::Session;
using vstest::SessionOptions;

std::string A(size_t n, char c = 'a') { return std::string(n, c); }

// The rendered form of a line's bytes sent one by one as OutChar: printable
// ASCII merged in quotes, anything else (the double quote included) as C(hex).
std::string R(const std::string &bytes) {
    std::string out;
    bool inText = false;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c <= 0x7E && c != '"') {
            if (!inText) out += std::string(out.empty() ? "" : " ") + "\"";
            inText = true;
            out += static_cast<char>(c);
            continue;
        }
        if (inText) out += "\"";
        inText = false;
        char hex[16];
        std::snprintf(hex, sizeof hex, "C(%X)", c);
        out += std::string(out.empty() ? "" : " ") + hex;
    }
    if (inText) out += "\"";
    return out;
}

std::string Marker(uint32_t pos, uint32_t flags, const std::string &name, int tagId = 0) {
    const std::string id = std::to_string(tagId);
    return "V K(193,256," + std::to_string(pos) + "," + std::to_string(flags) +
           ") K(194,0,0,0) TB(file," + id + ",0/77/0) M(0,255) K(8,2,1,0) " + R(name) +
           " K(8,2,0,0) TE(file," + id + ")";
}

// Each read's rendered calls, until a read reports the end of input.
std::vector<std::string> ReadsOf(Session &s, size_t extraReads = 0) {
    std::vector<std::string> reads;
    for (size_t guard = 0; guard < 100000; ++guard) {
        s.host.Clear();
        s.Read();
        reads.push_back(s.host.Render());
        if (s.lastReadEnded) break;
    }
    for (size_t i = 0; i < extraReads; ++i) {
        s.host.Clear();
        s.Read();
        reads.push_back(s.host.Render());
    }
    return reads;
}

std::string ReadWhole(const std::string &bytes, int32_t fileId) {
    Session s(bytes, fileId);
    return s.ReadAll();
}

constexpr int32_t kAnsi8 = VW_TYPE_ANSI_8BIT;
constexpr int32_t kAscii7 = VW_TYPE_ASCII_7BIT;
constexpr int32_t kMail = VW_TYPE_TEXT_MAIL;

// ------------------------------------------------------------- reads

TEST(TextReaders, EachBreakAnsweredOneEndsTheRead) {
    for (int32_t type : {kAnsi8, kAscii7}) {
        SessionOptions o;
        o.policy = BreakPolicy::AlwaysOne;
        Session s("abc\ndef\n", type, o);
        const std::vector<std::string> expected = {"\"abc\" B1", "\"def\" B1", "B2", "B2", "B2"};
        EXPECT_EQ(ReadsOf(s, 2), expected) << type;
    }
}

TEST(TextReaders, EveryReadBeginsWithOneSetMode) {
    SessionOptions o;
    o.policy = BreakPolicy::AlwaysOne;
    Session s("abc\n", kAnsi8, o);
    s.host.Clear();
    s.Read();
    EXPECT_EQ(s.host.Render(true), "M(1,0) \"abc\" B1");
}

struct ReadCase {
    const char *name;
    std::string input;
    std::string expected;
};
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }


class BothReaders : public ::testing::TestWithParam<ReadCase> {};

// Cases whose output is the same through the 8-bit and the 7-bit reader.
TEST_P(BothReaders, SendExactCalls) {
    for (int32_t type : {kAnsi8, kAscii7, int32_t{VW_TYPE_7BIT_TEXT}, int32_t{VW_TYPE_ASCII_8BIT}}) {
        EXPECT_EQ(ReadWhole(GetParam().input, type), GetParam().expected) << type;
        SessionOptions o;
        o.maxRead = 3;
        Session s(GetParam().input, type, o);
        EXPECT_EQ(s.ReadAll(), GetParam().expected) << type << " short reads";
    }
}

const std::string kUuFull = "M" + A(60, '!');
const std::string kUuLast = "#!!!!";
const std::string kXxFull = "h" + A(60, '+');

std::string Chars(int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(c);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    TextReaders, BothReaders,
    ::testing::Values(
        ReadCase{"Empty", "", "B2"},
        ReadCase{"NoFinalLineEnd", "abc", "\"abc\" B2"},
        ReadCase{"FinalLineEnd", "abc\r\n", "\"abc\" B1 B2"},
        ReadCase{"EmptyLines", "\n\r\n\r\r", "B1 B1 B1 B2"},
        ReadCase{"TabsAndFormFeeds", "a\tb\fc\n", "\"a\" S1 \"b\" S4 \"c\" B1 B2"},
        ReadCase{"CutAtTheLimit", A(1500, 'x') + "\n",
                 R(A(1022, 'x')) + " B11 " + R(A(478, 'x')) + " B1 B2"},
        ReadCase{"ExactlyAtTheLimit", A(1022) + "\nb\n", R(A(1022)) + " B11 B1 \"b\" B1 B2"},
        ReadCase{"Uuencoded",
                 "hello\nbegin 644 photo.jpg\n" + kUuFull + "\n" + kUuLast + "\n`\nend\nbye\n",
                 "\"hello\" B1 " + Marker(6, 2, "photo.jpg") + " B1 \"bye\" B1 B2"},
        ReadCase{"Xxencoded", "begin 644 a.xx\n" + kXxFull + "\n" + kXxFull + "\n+\nend\nbye\n",
                 Marker(0, 3, "a.xx") + " B1 \"bye\" B1 B2"},
        ReadCase{"TwoBlocksNumbered",
                 "begin 644 a\n" + kUuFull + "\n" + kUuLast + "\nend\nbegin 644 b\n" + kUuFull +
                     "\n" + kUuFull + "\nend\n",
                 Marker(0, 2, "a") + " B1 " + Marker(84, 2, "b", 1) + " B1 B2"},
        ReadCase{"BlockOpenAtEndOfInput", "begin 644 a\n" + kUuFull + "\n" + kUuFull + "\n",
                 Marker(0, 2, "a") + " B1 B2"},
        ReadCase{"StrayLineInsideDataIsShown",
                 "begin 644 a\n" + kUuFull + "\n" + kUuFull + "\nnot data\n" + kUuLast + "\nend\n",
                 Marker(0, 2, "a") + " B1 \"not data\" B1 B2"},
        ReadCase{"BeginNotConfirmed", "begin 644 a\n" + kUuFull + "\nend\n",
                 "\"begin 644 a\" B1 \"" + kUuFull + "\" B1 \"end\" B1 B2"},
        ReadCase{"TableEncoded",
                 "table\n`" + Chars(0x21, 0x3F) + "\n" + Chars(0x40, 0x5F) +
                     "\nbegin 644 t.bin\n" + kUuFull + "\n" + kUuFull + "\nend\nz\n",
                 "B1 " + Marker(72, 4, "t.bin") + " B1 \"z\" B1 B2"},
        ReadCase{"TableNotStanding", "table\nab\ncd\n",
                 "\"table\" B1 \"ab\" B1 \"cd\" B1 B2"}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------- 7-bit bytes

TEST(SevenBitReader, DropsEveryByteButPrintableTabAndFormFeed) {
    const std::string in = "caf\xE9s\n\x08\x7F\x1B$B\n\tx\fy\n\x01\x1F\x80\xFF\n";
    EXPECT_EQ(ReadWhole(in, kAscii7), "\"cafs\" B1 \"$B\" B1 S1 \"x\" S4 \"y\" B1 B1 B2");
    EXPECT_EQ(ReadWhole(in, VW_TYPE_HEBREW_7BIT),
              "\"cafs\" B1 \"$B\" B1 S1 \"x\" S4 \"y\" B1 B1 B2");
    // The same through the 8-bit reader of an ANSI file.
    EXPECT_EQ(ReadWhole(in, kAnsi8),
              "\"caf\" C(E9) \"s\" B1 C(8) C(7F) C(1B) \"$B\" B1 S1 \"x\" S4 \"y\" B1 "
              "C(1) C(1F) C(80) C(FF) B1 B2");
}

// ------------------------------------------------------------- double-byte

struct DbcsCase {
    const char *name;
    int32_t fileId;
    std::string pair;  // first and second byte
    const char *code;  // OutChar of the pair
    const char *doubledCode;  // OutChar of the first byte twice
};
void PrintTo(const DbcsCase &c, std::ostream *os) { *os << c.name; }


class DoubleByteSets : public ::testing::TestWithParam<DbcsCase> {};

TEST_P(DoubleByteSets, PairInsideALine) {
    const DbcsCase &c = GetParam();
    EXPECT_EQ(ReadWhole("x" + c.pair + "y\n", c.fileId),
              std::string("\"x\" ") + c.code + " \"y\" B1 B2");
}

// The scanner cuts after the first byte; the reader adds the second.
TEST_P(DoubleByteSets, PairCutAtTheLimitIsCompleted) {
    const DbcsCase &c = GetParam();
    const std::string in = A(1021) + c.pair + "\nz\n";
    EXPECT_EQ(ReadWhole(in, c.fileId), R(A(1021)) + " " + c.code + " B11 B1 \"z\" B1 B2");
    // The input stands after the added byte when the read ends at the cut.
    SessionOptions o;
    o.policy = BreakPolicy::AlwaysOne;
    Session s(in, c.fileId, o);
    s.Read();
    s.Save();
    EXPECT_EQ(s.proc->save.streamPos, 1023u);
}

TEST_P(DoubleByteSets, FirstByteAtTheEndOfInputSendsNothing) {
    const DbcsCase &c = GetParam();
    EXPECT_EQ(ReadWhole(A(1021) + c.pair.substr(0, 1), c.fileId), R(A(1021)) + " B11 B2");
}

// A line end right after the cut is no second byte: the line keeps its end.
TEST_P(DoubleByteSets, LineEndAfterTheCutIsKept) {
    const DbcsCase &c = GetParam();
    EXPECT_EQ(ReadWhole(A(1021) + c.pair.substr(0, 1) + "\r\nz", c.fileId),
              R(A(1021)) + " B11 B1 \"z\" B2");
}

// Zero bytes between the two bytes are passed over, as inside a line.
TEST_P(DoubleByteSets, ZeroBytesBeforeTheSecondByteArePassedOver) {
    const DbcsCase &c = GetParam();
    const std::string in = A(1021) + c.pair.substr(0, 1) + std::string(2, '\0') + c.pair.substr(1) + "\n";
    EXPECT_EQ(ReadWhole(in, c.fileId), R(A(1021)) + " " + c.code + " B11 B1 B2");
}

// A whole pair that ends the cut line needs nothing more, even when its
// second byte lies in the range of first bytes: the line is looked at pair
// by pair, and the next character stays whole on the next piece.
TEST_P(DoubleByteSets, WholePairEndingTheCutLineTakesNothingMore) {
    const DbcsCase &c = GetParam();
    const std::string doubled = std::string(2, c.pair[0]);
    EXPECT_EQ(ReadWhole(A(1020) + doubled + c.pair + "\n", c.fileId),
              R(A(1020)) + " " + c.doubledCode + " B11 " + c.code + " B1 B2");
}

INSTANTIATE_TEST_SUITE_P(
    TextReaders, DoubleByteSets,
    ::testing::Values(DbcsCase{"ShiftJis", VW_TYPE_SHIFT_JIS, "\x82\xA0", "C(82A0)", "C(8282)"},
                      DbcsCase{"ChineseGb", VW_TYPE_CHINESE_GB, "\xB0\xA1", "C(B0A1)", "C(B0B0)"},
                      DbcsCase{"KoreanHangul", VW_TYPE_KOREAN_HANGUL, "\xCA\xA1", "C(CAA1)", "C(CACA)"},
                      DbcsCase{"Big5", VW_TYPE_CHINESE_BIG5, "\xA4\x40", "C(A440)", "C(A4A4)"},
                      DbcsCase{"JapaneseEuc", VW_TYPE_JAPANESE_EUC, "\xB0\xA1", "C(889F)", "C(88AE)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DoubleByteSets, JapaneseEucIsConvertedToShiftJis) {
    EXPECT_EQ(ReadWhole("\xB0\xA1\xDF\xA1\xA1\xA1\n", VW_TYPE_JAPANESE_EUC),
              "C(889F) C(E040) C(8140) B1 B2");
}

// A Shift-JIS line of 1020 single bytes, then the pairs 93 FA and 96 7B: the
// cut falls after FA, which could begin a pair but is the second of one.
TEST(DoubleByteSets, ShiftJisSecondByteInFirstByteRangeAtTheCut) {
    EXPECT_EQ(ReadWhole(A(1020) + "\x93\xFA\x96\x7B\n", VW_TYPE_SHIFT_JIS),
              R(A(1020)) + " C(93FA) B11 C(967B) B1 B2");
}

TEST(DoubleByteSets, SingleByteSetsCompleteNothing) {
    EXPECT_EQ(ReadWhole(A(1021) + "\x82\xA0\n", kAnsi8),
              R(A(1021)) + " C(82) B11 C(A0) B1 B2");
}

// ------------------------------------------------------------- mail

TEST(MailText, FromSubjectAndDateAreTaggedOnce) {
    const std::string in =
        "From: a@b\nSubject: hi\nDate: today\nFrom: c@d\n\nFrom: e@f\n";
    const std::string expected =
        "TB(mail,0,4) \"a@b\" TE(mail,0) \"From: a@b\" B1 "
        "TB(mail,1,5) \"hi\" TE(mail,1) \"Subject: hi\" B1 "
        "TB(mail,2,23) \"today\" TE(mail,2) \"Date: today\" B1 "
        "\"From: c@d\" B1 B1 \"From: e@f\" B1 B2";
    for (int32_t type : {kAnsi8, kMail, kAscii7}) EXPECT_EQ(ReadWhole(in, type), expected) << type;
}

const std::string kMultipart =
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=XX\n"
    "\n"
    "This is a preamble.\n"
    "caf\xE9\n"
    "--XX\n"
    "Content-Type: text/plain\n"
    "\n"
    "Hello\n"
    "--XX--\n"
    "after\n";

TEST(MailText, PreambleLinesAreTagged) {
    const std::string common =
        "\"MIME-Version: 1.0\" B1 \"Content-Type: multipart/mixed; boundary=XX\" B1 B1 "
        "TB(mail,0,1) \"This is a preamble.\" TE(mail,0) B1 "
        "TB(mail,0,1) \"caf\" C(E9) TE(mail,0) B1 ";
    const std::string rest =
        "\"--XX\" B1 \"Content-Type: text/plain\" B1 B1 \"Hello\" B1 \"--XX--\" B1 \"after\" B1 B2";
    EXPECT_EQ(ReadWhole(kMultipart, kAnsi8), common + rest);
    // The 7-bit reader sends preamble lines through the 8-bit sender.
    EXPECT_EQ(ReadWhole(kMultipart, kAscii7), common + rest);
}

TEST(MailText, QuotedPrintablePartIsShownDecoded) {
    const std::string in =
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=XX\n"
        "\n"
        "--XX\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "\n"
        "caf=E9 =3D ok=\n"
        "--XX--\n"
        "caf=E9\n";
    EXPECT_EQ(ReadWhole(in, kAnsi8),
              "\"MIME-Version: 1.0\" B1 \"Content-Type: multipart/mixed; boundary=XX\" B1 B1 "
              "\"--XX\" B1 \"Content-Transfer-Encoding: quoted-printable\" B1 B1 "
              "\"caf\" C(E9) \" = ok\" B1 \"--XX--\" B1 \"caf=E9\" B1 B2");
}

TEST(MailText, Base64PartIsReplacedByItsMarker) {
    const std::string head =
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=XX\n"
        "\n"
        "--XX\n"
        "Content-Type: application/pdf; name=report.pdf\n"
        "Content-Transfer-Encoding: base64\n";
    const std::string in = head + "\nQUJD\nREVG\n--XX--\nafter\n";
    const uint32_t flags = ((0x0100u | 0x0200u | 0x4000u) << 16) | 6u;
    EXPECT_EQ(ReadWhole(in, kAnsi8),
              "\"MIME-Version: 1.0\" B1 \"Content-Type: multipart/mixed; boundary=XX\" B1 B1 "
              "\"--XX\" B1 \"Content-Type: application/pdf; name=report.pdf\" B1 "
              "\"Content-Transfer-Encoding: base64\" B1 " +
                  Marker(static_cast<uint32_t>(head.size()), flags, "report.pdf") +
                  " B1 \"after\" B1 B2");
}

// As Python's email package writes a message: Content-Type before
// MIME-Version.  In a Text Mail file the Content-Type line opens MIME header
// mode and gives the boundary, so the attachment ends at its delimiter.
const std::string kPythonMail =
    "Content-Type: multipart/mixed; boundary=\"===============123==\"\n"
    "MIME-Version: 1.0\n"
    "From: a@b\n"
    "Subject: test\n"
    "\n"
    "--===============123==\n"
    "Content-Type: text/plain; charset=\"us-ascii\"\n"
    "MIME-Version: 1.0\n"
    "Content-Transfer-Encoding: 7bit\n"
    "\n"
    "Hello\n"
    "--===============123==\n"
    "Content-Type: application/octet-stream\n"
    "MIME-Version: 1.0\n"
    "Content-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment; filename=\"a.bin\"\n";

TEST(MailText, ContentTypeBeforeMimeVersionInTextMail) {
    const std::string in = kPythonMail + "\nQUJD\n--===============123==--\nafter\n";
    std::string expected;
    for (size_t at = 0; at < kPythonMail.size(); at = kPythonMail.find('\n', at) + 1) {
        const std::string line = kPythonMail.substr(at, kPythonMail.find('\n', at) - at);
        if (line == "From: a@b") expected += "TB(mail,0,4) \"a@b\" TE(mail,0) ";
        if (line == "Subject: test") expected += "TB(mail,1,5) \"test\" TE(mail,1) ";
        expected += (line.empty() ? std::string("") : R(line) + " ") + "B1 ";
    }
    const uint32_t flags = ((0x0100u | 0x0200u | 0x4000u) << 16) | 6u;
    expected += Marker(static_cast<uint32_t>(kPythonMail.size()), flags, "a.bin") +
                " B1 \"after\" B1 B2";
    EXPECT_EQ(ReadWhole(in, kMail), expected);
}

// A Content-Transfer-Encoding line opens MIME header mode in a Text Mail file
// only, and is read for its encoding there.
TEST(MailText, TransferEncodingLineOpensMimeModeInMailFilesOnly) {
    const std::string in = "Content-Transfer-Encoding: quoted-printable\n\ncaf=E9\n";
    EXPECT_EQ(ReadWhole(in, kMail),
              "\"Content-Transfer-Encoding: quoted-printable\" B1 B1 \"caf\" C(E9) B1 B2");
    EXPECT_EQ(ReadWhole(in, VW_TYPE_ASCII_8BIT),
              "\"Content-Transfer-Encoding: quoted-printable\" B1 B1 \"caf=E9\" B1 B2");
    EXPECT_EQ(ReadWhole(in, kAscii7),
              "\"Content-Transfer-Encoding: quoted-printable\" B1 B1 \"caf=E9\" B1 B2");
}

}  // namespace
