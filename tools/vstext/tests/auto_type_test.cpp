/*
 * auto_type_test.cpp - --type auto: a byte-order signature, valid UTF-8, a
 * mail header block, and ICU's detector for the rest (here windows-1251),
 * with ANSI 8 bit as the fall-back.  Each file is checked for the type chosen
 * (vstext info) and for its text.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/vstext_run.h"

namespace vstext_test {
namespace {

struct AutoCase {
    const char *label;
    std::string input;
    std::string typeLine;  // the "type:" line of vstext info
    std::string text;      // what vstext text writes
};

const std::string kRussian1251 =
    "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xDD\xF2\xEE \xEF\xF0\xEE\xF1\xF2\xEE\xE9 \xF2\xE5\xEA\xF1\xF2 "
    "\xED\xE0 \xF0\xF3\xF1\xF1\xEA\xEE\xEC \xFF\xE7\xFB\xEA\xE5.\n";

const AutoCase kCases[] = {
    {"utf8", "Grüße aus Köln, naïve café.\n",
     "type:           4025 UTF-8 encoded Unicode (auto: valid UTF-8 with non-ASCII characters)\n",
     "Grüße aus Köln, naïve café.\n"},
    {"utf16_le_signature", std::string("\xFF\xFEH\0i\0 \0\xAC\x20\n\0", 12),
     "type:           4003 Unicode (auto: byte-order signature FF FE (UTF-16, little-endian))\n", "Hi €\n"},
    {"utf16_be_signature", std::string("\xFE\xFF\0H\0i\0\n", 8),
     "type:           4003 Unicode (auto: byte-order signature FE FF (UTF-16, big-endian))\n", "Hi\n"},
    {"utf8_signature", "\xEF\xBB\xBFsigned caf\xC3\xA9\n",
     "type:           4025 UTF-8 encoded Unicode (auto: UTF-8 signature EF BB BF)\n", "signed café\n"},
    {"mail", "Received: from mx.example.org\nFrom: Ann <ann@example.org>\nSubject: Hi\n\nBody\n",
     "type:           1132 Text Mail (auto: mail header block (Received:, From:))\n",
     "Received: from mx.example.org\nFrom: Ann <ann@example.org>\nSubject: Hi\n\nBody\n"},
    {"mbox", "From ann@example.org Mon Jan  1 10:00:00 2024\nSubject: Hi\n\nBody\n",
     "type:           1132 Text Mail (auto: mail header block (a From line))\n",
     "From ann@example.org Mon Jan  1 10:00:00 2024\nSubject: Hi\n\nBody\n"},
    {"windows_1251", kRussian1251,
     "type:           1118 Cyrillic (Ansi 1251) (auto: ICU's detector says windows-1251 (confidence ",
     "Привет, мир! Это простой текст на русском языке.\n"},
    {"not_a_mail", "From the start, this is prose.\nIt has no headers.\n",
     "type:           4005 ANSI 8 bit (auto: ICU's detector says ISO-8859-1 (confidence ",
     "From the start, this is prose.\nIt has no headers.\n"},
    {"tiny", "caf\xE9\n", "type:           4005 ANSI 8 bit (auto: ICU's detector found nothing; ANSI 8 bit)\n",
     "café\n"},
};

class AutoType : public testing::TestWithParam<AutoCase> {};

TEST_P(AutoType, ChoosesTheTypeAndReadsTheText) {
    const AutoCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "input", c.input);
    RunResult info = RunVstext({"info", dir / "input"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find(c.typeLine), std::string::npos) << info.out;
    RunResult text = RunVstext({"text", dir / "input"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, c.text);
}

// The whole file is checked, in pieces: a character split between two pieces
// is still valid, a bad byte far into the file still counts.
TEST(AutoTypeUtf8, IsJudgedOverTheWholeFile) {
    TempDir dir;
    std::string ascii((1 << 20) - 1, 'a');
    WriteFile(dir / "straddling", ascii + "\xC3\xA9" + ascii + "\n");
    RunResult good = RunVstext({"info", dir / "straddling"});
    EXPECT_NE(good.out.find("type:           4025 UTF-8"), std::string::npos) << good.out;
    WriteFile(dir / "late", "caf\xC3\xA9 " + ascii + ascii + "\xE9\n");
    RunResult bad = RunVstext({"info", dir / "late"});
    EXPECT_EQ(bad.out.find("type:           4025"), std::string::npos) << bad.out;
}

INSTANTIATE_TEST_SUITE_P(Detection, AutoType, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AutoCase> &info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vstext_test
