// The end of input of the paragraph readers (UTF-16 in both byte orders,
// UTF-8 and EBCDIC), once for all of them: the end-of-input break repeats
// until the host answers 1, also in later reads; scripted answers at the
// end; and tens of thousands of ends keep the position exact.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/textproc.h"
#include "session.h"
#include "unicode_forms.h"

namespace {

using vstest::BreakPolicy;
using vstest::Session;
using vstest::SessionOptions;

// One reader on one form of input.  The texts are "A" and a line end, "A",
// a line end and "B", and "AB", in the reader's encoding.
struct ReaderCase {
    std::string name;
    int32_t fileId;
    std::string aEnd;
    std::string aEndB;
    std::string ab;
    std::string a, b, abShown;  // how A, B and AB are rendered
    int16_t prevAfterEnd;       // prevChar once the line end of aEnd was read
};

std::vector<ReaderCase> Readers() {
    std::vector<ReaderCase> cases;
    for (const vstest::Form &form : vstest::Forms()) {
        cases.push_back({form.name, form.fileId, form.encode(u"A\r"), form.encode(u"A\r\nB"),
                         form.encode(u"AB"), "\"A\"", "\"B\"", "\"AB\"", 0x0D});
    }
    // EBCDIC: NL (0x15) ends the line.
    cases.push_back({"EBCDIC 500", VW_TYPE_EBCDIC_500, "\xC1\x15", "\xC1\x15\xC2", "\xC1\xC2",
                     "C(C1)", "C(C2)", "C(C1) C(C2)", 0x15});
    cases.push_back({"EBCDIC text", VW_TYPE_EBCDIC_TEXT, "\xC1\x15", "\xC1\x15\xC2", "\xC1\xC2",
                     "C(C1)", "C(C2)", "C(C1) C(C2)", 0x15});
    return cases;
}

TEST(ParagraphEndOfInput, RepeatsUntilAnsweredOne) {
    for (const ReaderCase &r : Readers()) {
        SCOPED_TRACE(r.name);
        Session s(r.aEnd, r.fileId);
        s.host.Clear();  // the section announcement
        s.host.endOfInputZeroes = 3;
        s.Read();
        EXPECT_EQ(s.host.Render(), r.a + " B1 B2 B2 B2 B2");
        EXPECT_EQ(s.proc->save.prevChar, r.prevAfterEnd);
        // A later read: the end of input again, repeated while answered 0.
        s.host.Clear();
        s.host.endOfInputZeroes = 5;  // two more zeroes
        s.Read();
        EXPECT_EQ(s.host.Render(), "B2 B2 B2");
        s.host.Clear();
        s.Read();
        EXPECT_EQ(s.host.Render(), "B2");
    }
}

TEST(ParagraphEndOfInput, ScriptedAnswers) {
    for (const ReaderCase &r : Readers()) {
        SCOPED_TRACE(r.name);
        SessionOptions options;
        options.policy = BreakPolicy::Scripted;
        Session s(r.aEndB, r.fileId, options);
        s.host.Clear();  // the section announcement
        s.host.script = {0, 0, 2, 1, 1};  // 2 is not 1: it ends nothing
        s.Read();
        EXPECT_EQ(s.host.Render(), r.a + " B1 " + r.b + " B2 B2 B2");
        s.host.Clear();
        s.Read();
        EXPECT_EQ(s.host.Render(), "B2");
    }
}

// Every get-character at the end of input counts one position, however many
// there are: the 16-bit count of the CharStream must not leave its range, no
// byte outside the buffer is read (the sanitizer run checks), and the
// position stays exact.
TEST(ParagraphEndOfInput, VeryManyEndsKeepThePositionExact) {
    constexpr int kZeroes = 40000;
    for (const ReaderCase &r : Readers()) {
        SCOPED_TRACE(r.name);
        Session s(r.ab, r.fileId);
        const auto start = s.Save();
        s.host.Clear();  // the section announcement
        s.host.endOfInputZeroes = kZeroes;
        s.Read();
        EXPECT_FALSE(s.host.overrun);
        EXPECT_EQ(s.host.CountBreaks(VW_BREAK_END_OF_INPUT), kZeroes + 1);
        EXPECT_EQ(s.host.Render().substr(0, r.abShown.size() + 3), r.abShown + " B2");
        // One get-character at the end per paragraph.
        s.Save();
        EXPECT_EQ(s.proc->save.streamPos, r.ab.size() + kZeroes + 1);
        s.Read();
        s.Save();
        EXPECT_EQ(s.proc->save.streamPos, r.ab.size() + kZeroes + 2);
        // The stream still goes back into its data.
        ASSERT_EQ(s.Restore(start), 0);
        EXPECT_EQ(s.ReadAll(), r.abShown + " B2");
    }
}

}  // namespace
