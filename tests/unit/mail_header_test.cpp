// The mail header display: CheckUsenetHeader called directly, line after
// line, as the readers call it before showing each line.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "direct_proc.h"
#include "readers/mail_lines.h"

namespace {

using vstest::DirectProc;
using vstest::MakeLine;
using vs_text::FLAG_DATE_SHOWN;
using vs_text::FLAG_FROM_SHOWN;
using vs_text::FLAG_HEADER_END;
using vs_text::FLAG_SUBJECT_SHOWN;

struct HeaderCase {
    const char *name;
    std::vector<std::string> lines;
    const char *expected;
    uint16_t flagsAfter;
    uint16_t fileId = VW_TYPE_ANSI_8BIT;
    uint16_t dbcsFileId = 0;
    uint16_t flagsBefore = 0;
};

void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.name; }

class UsenetHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(UsenetHeader, TagsTheFirstFromSubjectAndDate) {
    const HeaderCase &c = GetParam();
    DirectProc p(c.fileId, c.dbcsFileId);
    p.save().flags = c.flagsBefore;
    for (const std::string &text : c.lines) {
        LineRecord line = MakeLine(text);
        const LineRecord before = line;
        vs_text::CheckUsenetHeader(&line, p.proc);
        EXPECT_EQ(std::memcmp(&line, &before, sizeof line), 0) << "the line is left as it was";
    }
    EXPECT_EQ(p.host.Render(true), c.expected) << c.name;
    EXPECT_EQ(p.save().flags, c.flagsAfter) << c.name;
    EXPECT_EQ(p.host.userMismatches, 0);
}

constexpr uint16_t kAllShown = FLAG_FROM_SHOWN | FLAG_SUBJECT_SHOWN | FLAG_DATE_SHOWN;

const HeaderCase kHeaderCases[] = {
    // 1: the three fields, in the order of the lines
    {"from subject date",
     {"From: ann@example.org", "Subject: hello", "Date: Mon, 1 Jan 2024", "X-Other: y"},
     "TB(mail,0,4) \"ann@example.org\" TE(mail,0) TB(mail,1,5) \"hello\" TE(mail,1) "
     "TB(mail,2,23) \"Mon, 1 Jan 2024\" TE(mail,2)",
     kAllShown},
    // 2
    {"date before from", {"Date: d", "Received: x", "From: f"},
     "TB(mail,2,23) \"d\" TE(mail,2) TB(mail,0,4) \"f\" TE(mail,0)",
     FLAG_DATE_SHOWN | FLAG_FROM_SHOWN},
    // 3
    {"duplicates are sent once", {"From: a", "Subject: s1", "From: b", "Subject: s2"},
     "TB(mail,0,4) \"a\" TE(mail,0) TB(mail,1,5) \"s1\" TE(mail,1)",
     FLAG_FROM_SHOWN | FLAG_SUBJECT_SHOWN},
    // 4
    {"no headers", {"From someone Mon Jan 1", "from: a", "FROM: a", "From:a", "Subject:x",
                    "Date:x", "F", "Fro", "", "From: late"},
     "", FLAG_HEADER_END},
    // 5: the name with its space and nothing after it
    {"empty subject value", {"Subject: "}, "TB(mail,1,5) TE(mail,1)", FLAG_SUBJECT_SHOWN},
    // 6: without the space the line is not the header name
    {"Subject: without its space", {"Subject:"}, "", 0},
    // 7
    {"three spaces end the header", {"From: a", "   ", "Subject: s"},
     "TB(mail,0,4) \"a\" TE(mail,0)", FLAG_FROM_SHOWN | FLAG_HEADER_END},
    // 8
    {"spaces and tabs end the header", {" \t \t", "From: a"}, "", FLAG_HEADER_END},
    // 9
    {"empty first line ends it at once", {"", "From: a", "Subject: s", "Date: d"}, "",
     FLAG_HEADER_END},
    // 10
    {"E9 in a value", {"From: Ren\xE9 <r@x>"}, "TB(mail,0,4) \"Ren\" C(E9) \" <r@x>\" TE(mail,0)",
     FLAG_FROM_SHOWN},
    // 11: the value goes through the 8-bit sender with the stream's set
    {"Shift-JIS subject", {"Subject: \x82\xA0!"}, "TB(mail,1,5) C(82A0) \"!\" TE(mail,1)",
     FLAG_SUBJECT_SHOWN, VW_TYPE_SHIFT_JIS, VW_TYPE_SHIFT_JIS},
    // 12
    {"tab in a value", {"Subject: a\tb"}, "TB(mail,1,5) \"a\" S1 \"b\" TE(mail,1)",
     FLAG_SUBJECT_SHOWN},
    // 13: only the first space belongs to the name
    {"second space is in the value", {"Date:  x"}, "TB(mail,2,23) \" x\" TE(mail,2)",
     FLAG_DATE_SHOWN},
    // 14: a resumed read does not repeat a field
    {"field already shown", {"From: a", "Date: d"}, "TB(mail,2,23) \"d\" TE(mail,2)",
     FLAG_FROM_SHOWN | FLAG_DATE_SHOWN, VW_TYPE_ANSI_8BIT, 0, FLAG_FROM_SHOWN},
    // 15: nor looks at lines once the header has ended
    {"header already ended", {"From: a", "   "}, "", FLAG_HEADER_END, VW_TYPE_ANSI_8BIT, 0,
     FLAG_HEADER_END},
};

INSTANTIATE_TEST_SUITE_P(Table, UsenetHeader, ::testing::ValuesIn(kHeaderCases));

// The longest line: the value is the whole rest of the line, the byte the
// 8-bit reader may add included.
TEST(UsenetHeaderValue, LongestLineIsSentWhole) {
    DirectProc p;
    const std::string value(1023 - 9, 'v');
    LineRecord line = MakeLine("Subject: " + value);
    ASSERT_EQ(line.len, 1023);
    vs_text::CheckUsenetHeader(&line, p.proc);
    EXPECT_EQ(p.host.Render(), "TB(mail,1,5) \"" + value + "\" TE(mail,1)");
}

// A length beyond the text field is never followed out of it.
TEST(UsenetHeaderValue, LengthIsBoundedByTheTextField) {
    DirectProc p;
    LineRecord line = MakeLine("From: ");
    std::memset(line.text + 6, 'w', sizeof line.text - 6);
    line.len = 0xFFFF;
    vs_text::CheckUsenetHeader(&line, p.proc);
    ASSERT_GE(p.host.calls.size(), 2u);
    EXPECT_EQ(p.host.calls.front().routine, VW_OUT_TAG_BEGIN);
    EXPECT_EQ(p.host.calls.back().routine, VW_OUT_TAG_END);
    EXPECT_EQ(p.host.Text(), std::string(vs_text::kMaxTextBytes - 6, 'w'));
}

}  // namespace
