// Save and resume: a host reads a stream in chunks, answering 1 to every
// break, and after each read keeps the position (VwStreamTell) and a copy of
// the save area (VwGetData).  Restoring any kept copy (VwSetData, then
// VwStreamSeek) and reading on must give exactly the calls that the
// uninterrupted read gave from that point.  Checked over a corpus that
// covers every reader and every mode of the line scanner, with whole and
// with short host reads, restoring the copies out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "session.h"

namespace {

using vstest::BreakPolicy;
using vstest::Call;
using vstest::RecordingHost;
using vstest::Session;
using vstest::SessionOptions;

std::string A(size_t n, char c = 'a') { return std::string(n, c); }

std::string Chars(int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(c);
    return s;
}

std::string Utf16(const std::u16string &text, bool bigEndian) {
    std::string out;
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

const std::string kUuFull = "M" + A(60, '!');
const std::string kUuLast = "#!!!!";
const std::string kXxFull = "h" + A(60, '+');

std::string MultipartMail() {
    return "From: someone@example.com\n"
           "Subject: parts\n"
           "Date: Mon, 1 Jan 2024\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"XX\"\n"
           "\n"
           "This is the preamble.\n"
           "It has two lines.\n"
           "--XX\n"
           "Content-Type: text/plain\n"
           "Content-Transfer-Encoding: quoted-printable\n"
           "\n"
           "caf=E9 =3D ok=\n"
           "second line\n"
           "--XX\n"
           "Content-Type: application/pdf; name=\"report.pdf\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n"
           "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n"
           "QUJD\n"
           "--XX--\n"
           "epilogue\n";
}

std::string PythonStyleMail() {
    return "Content-Type: multipart/mixed; boundary=\"===============1==\"\n"
           "MIME-Version: 1.0\n"
           "Subject: attachment\n"
           "\n"
           "--===============1==\n"
           "Content-Type: text/plain; charset=\"us-ascii\"\n"
           "MIME-Version: 1.0\n"
           "Content-Transfer-Encoding: 7bit\n"
           "\n"
           "Hello there.\n"
           "--===============1==\n"
           "Content-Type: application/octet-stream\n"
           "MIME-Version: 1.0\n"
           "Content-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"a.bin\"\n"
           "\n"
           "AAECAwQFBgcICQ==\n"
           "--===============1==--\n"
           "after\n";
}

std::string EncodedBlocks() {
    return "text before\r\n"
           "begin 644 photo.jpg\r\n" + kUuFull + "\r\n" + kUuFull + "\r\n" + kUuLast +
           "\r\n`\r\nend\r\n"
           "between\n"
           "begin 644 a.xx\n" + kXxFull + "\n" + kXxFull + "\n+\nend\n"
           "table\n`" + Chars(0x21, 0x3F) + "\n" + Chars(0x40, 0x5F) + "\n"
           "begin 644 t.bin\n" + kUuFull + "\n" + kUuFull + "\nend\n"
           "table\nnot a table\n"
           "begin 644 stray\n" + kUuFull + "\nend\n"
           "begin 644 open-at-end\n" + kUuFull + "\n" + kUuFull + "\n";
}

std::string PlainText() {
    return "first line\n\n\r\n\r\rtabs\tand\fform feeds\n" + A(2500, 'x') + "\n" +
           A(1022, 'y') + "\n" + std::string("zero\0bytes\0\n", 12) + "last line without end";
}

struct Fixture {
    const char *name;
    std::string bytes;
    int32_t fileId;
    bool everyCopy = false;  // restore every copy kept, however many
};

// A mail fixture of tests/mail_fixtures (written by Python's email package).
std::string MailFixture(const char *name) {
    std::ifstream in(std::string(VS_TEXT_MAIL_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void PrintTo(const Fixture &c, std::ostream *os) { *os << c.name; }


std::vector<Fixture> Corpus() {
    const std::u16string unicodeText =
        u"Hello\r\nW\u00F6rld\tx\u2028y\u2029" + std::u16string(2100, u'z') + u"\r\nend";
    std::vector<Fixture> corpus = {
        {"PlainAnsi8", PlainText(), VW_TYPE_ANSI_8BIT},
        {"PlainAscii7", PlainText() + "caf\xE9\x1B$B\n", VW_TYPE_ASCII_7BIT},
        {"MultipartMail8", MultipartMail(), VW_TYPE_ANSI_8BIT},
        {"MultipartMail7", MultipartMail(), VW_TYPE_7BIT_TEXT},
        {"PythonStyleTextMail", PythonStyleMail(), VW_TYPE_TEXT_MAIL},
        {"EncodedBlocks8", EncodedBlocks(), VW_TYPE_ASCII_8BIT},
        {"EncodedBlocks7", EncodedBlocks(), VW_TYPE_ANSI_7BIT},
        {"ShiftJis", "\x82\xA0\x82\xA2\n" + A(1021) + "\x82\xA0\n" + A(1020) + "\x93\xFA\x96\x7B\n",
         VW_TYPE_SHIFT_JIS},
        {"JapaneseEuc", "\xB0\xA1\xDF\xA1\n" + A(1021) + "\xB0\xA1\nend\n", VW_TYPE_JAPANESE_EUC},
        {"Big5", A(1021) + "\xA4\x40" + A(1500, 'b') + "\n", VW_TYPE_CHINESE_BIG5},
        {"Utf16LittleEndian", "\xFF\xFE" + Utf16(unicodeText, false), VW_TYPE_UNICODE},
        {"Utf16BigEndian", "\xFE\xFF" + Utf16(unicodeText, true), VW_TYPE_UNICODE},
        {"Utf8", "h\xC3\xA9llo\nw\xE2\x82\xACrld\r\n" + A(2100, 'u') + "\nend", VW_TYPE_UTF8},
        {"Ebcdic", "\xC8\x85\x93\x93\x96\x15\xE6\x96\x99\x93\x84\x0D\x25\x05x\x0C" +
                       A(1100, '\xC1') + "\x15\xC5\x95\x84",
         VW_TYPE_EBCDIC_37},
        {"Mailbox", MailFixture("mailbox_five.mbox"), VW_TYPE_TEXT_MAIL, true},
        {"NestedMail", MailFixture("nested.eml"), VW_TYPE_TEXT_MAIL, true},
        {"ThreeLevels", MailFixture("three_levels.eml"), VW_TYPE_TEXT_MAIL, true},
        {"MissingInnerClose", MailFixture("missing_inner_close.eml"), VW_TYPE_TEXT_MAIL, true},
        {"Base64OneLine", MailFixture("base64_one_line.eml"), VW_TYPE_TEXT_MAIL, true},
        {"Base64LongLines", MailFixture("base64_long_lines.eml"), VW_TYPE_TEXT_MAIL, true},
        {"SoftBreaks", MailFixture("soft_breaks.eml"), VW_TYPE_TEXT_MAIL, true},
        {"Utf8Supplementary", MailFixture("utf8_supplementary.txt"), VW_TYPE_UTF8, true},
    };
    return corpus;
}

// One uninterrupted read of a stream, chunk by chunk: the calls of each read
// and the copy kept after it.  kept[0] is taken before the first read.
struct Trace {
    std::vector<std::vector<Call>> reads;
    std::vector<std::vector<uint8_t>> kept;
};

std::vector<Call> ReadOnce(Session &s) {
    s.host.Clear();
    s.Read();
    return s.host.calls;
}

Trace ReadThrough(Session &s) {
    Trace t;
    t.kept.push_back(s.Save());
    for (size_t guard = 0; guard < 20000; ++guard) {
        t.reads.push_back(ReadOnce(s));
        t.kept.push_back(s.Save());
        if (s.lastReadEnded) break;
    }
    // One more: a read after the end reports the end again.
    t.reads.push_back(ReadOnce(s));
    t.kept.push_back(s.Save());
    return t;
}

// The copies restored: every one for short traces and for the fixtures that
// ask for it, else a spread with the first and the last, in an order that
// jumps back and forth.
std::vector<size_t> Restorations(size_t copies, bool everyCopy) {
    std::vector<size_t> order;
    const size_t step = copies <= 120 || everyCopy ? 1 : copies / 60;
    for (size_t k = copies; k-- > 0;)
        if (k % step == 0 || k + 1 == copies) order.push_back(k);
    std::vector<size_t> mixed;
    for (size_t i = 0, j = order.size(); i < j;) {
        mixed.push_back(order[i++]);
        if (i < j) mixed.push_back(order[--j]);
    }
    return mixed;
}

void CheckResume(const Fixture &f, uint32_t maxRead) {
    SessionOptions o;
    o.policy = BreakPolicy::AlwaysOne;
    o.maxRead = maxRead;
    Session s(f.bytes, f.fileId, o);
    const Trace t = ReadThrough(s);
    ASSERT_GT(t.reads.size(), 2u);
    for (size_t k : Restorations(t.kept.size() - 1, f.everyCopy)) {
        ASSERT_EQ(s.Restore(t.kept[k]), 0) << "copy " << k;
        for (size_t r = k; r < t.reads.size(); ++r) {
            const std::vector<Call> again = ReadOnce(s);
            ASSERT_EQ(RecordingHost::Render(again, true), RecordingHost::Render(t.reads[r], true))
                << f.name << ": copy " << k << ", read " << r << ", maxRead " << maxRead;
            ASSERT_EQ(again, t.reads[r]) << f.name << ": copy " << k << ", read " << r;
        }
    }
    EXPECT_EQ(s.host.userMismatches, 0);
}

class Resume : public ::testing::TestWithParam<Fixture> {};

TEST_P(Resume, RestoredCopyReadsOnAsTheUninterruptedRead) { CheckResume(GetParam(), 0); }

TEST_P(Resume, RestoredCopyReadsOnAsTheUninterruptedReadWithShortHostReads) {
    CheckResume(GetParam(), 7);
    CheckResume(GetParam(), 1);
}

// The chunked read gives, read after read, what one read to the end gives.
TEST_P(Resume, ChunkedReadSendsWhatOneReadSends) {
    const Fixture &f = GetParam();
    Session whole(f.bytes, f.fileId);
    const std::string expected = whole.ReadAll();
    SessionOptions o;
    o.policy = BreakPolicy::AlwaysOne;
    Session chunked(f.bytes, f.fileId, o);
    std::vector<Call> all;
    for (size_t guard = 0; guard < 20000; ++guard) {
        const std::vector<Call> calls = ReadOnce(chunked);
        all.insert(all.end(), calls.begin(), calls.end());
        if (chunked.lastReadEnded) break;
    }
    EXPECT_EQ(RecordingHost::Render(all), expected);
}

INSTANTIATE_TEST_SUITE_P(Corpus, Resume, ::testing::ValuesIn(Corpus()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
