/*
 * auto_type_test.cpp - --type auto: a byte-order signature, valid UTF-8, a
 * mail header block, UTF-16 without a mark in either order, EBCDIC with its
 * national page, and the most plausible of the detectors' candidates and
 * their siblings for the rest.  Each file is checked for the type chosen and
 * the runner-up (vstext info) and for its text.  The detection table test
 * measures the same rules on a large body of real text.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

struct AutoCase {
    const char *label;
    std::string input;
    std::string typeLine;  // the "type:" line of vstext info, or its start
    std::string text;      // what vstext text writes
    std::string runnerUp = "";  // the start of the "runner-up:" line; "" for none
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
    // A header block that ends at its first line of text, without the
    // empty line, and one whose first line is folded, are mail; one field
    // before prose, or fields none of which is mail's own, are not.
    {"mail_without_its_empty_line", "From: Ann <ann@example.org>\nSubject: notes\nthe notes follow\n",
     "type:           1132 Text Mail (auto: mail header block (From:))\n",
     "From: Ann <ann@example.org>\nSubject: notes\nthe notes follow\n"},
    {"mail_whose_first_line_is_folded", " From: Ann\nMessage-ID: <1@example.org>\n\nBody\n",
     "type:           1132 Text Mail (auto: mail header block (Message-ID:))\n",
     " From: Ann\nMessage-ID: <1@example.org>\n\nBody\n"},
    {"one_field_then_prose", "From: Ann\nthe notes follow\n", "type:           4005 ANSI 8 bit (auto: the most ",
     "From: Ann\nthe notes follow\n", "runner-up:      4015 Hebrew (7-bit)"},
    {"fields_of_no_mail_then_prose", "Note: call Ann\nTopic: lunch\nShe is back on Monday.\n",
     "type:           4005 ANSI 8 bit (auto: the most ", "Note: call Ann\nTopic: lunch\nShe is back on Monday.\n",
     "runner-up:      4015 Hebrew (7-bit)"},
    {"windows_1251", kRussian1251,
     "type:           1118 Cyrillic (Ansi 1251) (auto: the most plausible of 24 readings: windows-1251, penalty "
     "0.0000, language ru; uchardet says WINDOWS-1251)\n",
     "Привет, мир! Это простой текст на русском языке.\n",
     "runner-up:      4005 ANSI 8 bit, read as windows-1258 (windows-1258, penalty 0.2041 (5 words mostly of accented "
     "letters), language fi (4.5 bits beyond the best))\n"},
    {"koi8_r",
     "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2! \xFC\xD4\xCF \xD0\xD2\xCF\xD3\xD4\xCF\xCA \xD4\xC5\xCB\xD3\xD4 "
     "\xCE\xC1 \xD2\xD5\xD3\xD3\xCB\xCF\xCD \xD1\xDA\xD9\xCB\xC5.\n",
     "type:           1119 Cyrillic (KOI8-R) (auto: the most plausible of ",
     "Привет, мир! Это простой текст на русском языке.\n", "runner-up:      "},
    {"mac_roman", "Gr\x9F\xA7" "e aus K\x9Aln, na\x95ve caf\x8E, cr\x8Fme br\x9El\x8E" "e.\n",
     "type:           4008 Mac 8 bit (auto: the most plausible of ", "Grüße aus Köln, naïve café, crème brûlée.\n",
     "runner-up:      "},
    {"utf16_le_without_mark", std::string("H\0i\0 \0\xAC\x20\n\0", 10),
     "type:           4003 Unicode (auto: UTF-16 without a byte-order mark, little-endian: the second byte is "
     "zero in 80% of the code units, 1 line ends 0A 00)\n",
     "Hi €\n"},
    {"utf16_be_without_mark", std::string("\0H\0i\0 \x20\xAC\0\n", 10),
     "type:           4003 Unicode (auto: UTF-16 without a byte-order mark, big-endian: the first byte is zero "
     "in 80% of the code units, 1 line ends 00 0A)\n",
     "Hi €\n"},
    // "Grüße aus Köln" in EBCDIC 273, where ü and ö have places of their own.
    {"ebcdic_273", "\xC7\x99\xD0\xA1\x85\x40\x81\xA4\xA2\x40\xD2\x6A\x93\x95\x40\x89\xA2\xA3\x40\x84\x89\x85\x40"
                   "\x84\x85\xA4\xA3\xA2\x83\x88\x85\x40\xE2\xA3\x81\x84\xA3\x4B\x15",
     "type:           4027 Austrian/German (EBCDIC 273) (auto: the most plausible of ",
     "Grüße aus Köln ist die deutsche Stadt.\n", "runner-up:      "},
    {"not_a_mail", "From the start, this is prose.\nIt has no headers.\n",
     "type:           4005 ANSI 8 bit (auto: the most plausible of 3 readings: windows-1252, penalty 0.0000, "
     "language en; 7-bit text without escapes: the detectors were not asked)\n",
     "From the start, this is prose.\nIt has no headers.\n", "runner-up:      4015 Hebrew (7-bit)"},
    {"tiny", "caf\xE9\n",
     "type:           4005 ANSI 8 bit (auto: the most plausible of 24 readings: windows-1252, penalty 0.0000, "
     "language fr; uchardet says ISO-8859-2)\n",
     "café\n",
     "runner-up:      4005 ANSI 8 bit, read as windows-874 (TIS-620 (windows-874), penalty 0.0000, language ga (16.0 "
     "bits beyond the best))\n"},
};

class AutoType : public testing::TestWithParam<AutoCase> {};

TEST_P(AutoType, ChoosesTheTypeAndReadsTheText) {
    const AutoCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "input", c.input);
    RunResult info = RunVstext({"info", dir / "input"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find(c.typeLine), std::string::npos) << info.out;
    size_t runnerUp = info.out.find("runner-up:");
    if (c.runnerUp.empty()) {
        EXPECT_EQ(runnerUp, std::string::npos) << info.out;
    } else {
        ASSERT_NE(runnerUp, std::string::npos) << info.out;
        EXPECT_EQ(info.out.substr(runnerUp, c.runnerUp.size()), c.runnerUp) << info.out;
    }
    RunResult text = RunVstext({"text", dir / "input"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, c.text);
}

// Only the first 64 KiB count: a character that the cut splits is still
// valid UTF-8, a bad byte beyond the cut is not seen, one before it is.
TEST(AutoTypeUtf8, IsJudgedOnTheFirst64KiB) {
    TempDir dir;
    std::string ascii(64 * 1024 - 1, 'a');
    WriteFile(dir / "straddling", ascii + "\xC3\xA9" + ascii + "\n");
    RunResult cut = RunVstext({"info", dir / "straddling"});
    EXPECT_NE(cut.out.find("type:           4025 UTF-8"), std::string::npos) << cut.out;
    WriteFile(dir / "late", "caf\xC3\xA9 " + ascii + ascii + "\xE9\n");
    RunResult late = RunVstext({"info", dir / "late"});
    EXPECT_NE(late.out.find("type:           4025 UTF-8"), std::string::npos) << late.out;
    WriteFile(dir / "early", "caf\xC3\xA9 \xE9" + ascii + "\n");
    RunResult early = RunVstext({"info", dir / "early"});
    EXPECT_EQ(early.out.find("type:           4025"), std::string::npos) << early.out;
}

// vstext extract reads little-endian UTF-16 without a mark behind FF FE as
// well, also through the window that --max-size puts over the file.
TEST(AutoTypeExtract, ReadsLittleEndianUtf16WithoutAMark) {
    TempDir dir;
    WriteFile(dir / "le.txt", std::string("H\0i\0 \0\xAC\x20\n\0x\0y\0\n\0", 16));
    RunResult whole = RunVstext({"extract", "--no-progress", dir / "le.txt"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_NE(whole.out.find("\"limit\":null,\"body\":null,\"text\":\"Hi €\\nxy\\n\"}"), std::string::npos) << whole.out;
    RunResult cut = RunVstext({"extract", "--no-progress", "--max-size", "10", dir / "le.txt"});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_NE(cut.out.find("\"limit\":\"max-size\",\"body\":null,\"text\":\"Hi €\\n\"}"), std::string::npos) << cut.out;
}

INSTANTIATE_TEST_SUITE_P(Detection, AutoType, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AutoCase> &info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vs_text::cli_test
