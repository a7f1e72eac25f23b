/*
 * iso2022_jp_test.cpp - Japanese JIS text end to end: each line starts in
 * ASCII, so the escape that closes one line never meets the one that opens
 * the next, and neither becomes U+FFFD.  The byte fixtures are the cases that
 * went wrong; the paragraph is encoded by glibc's iconv, an encoder of its own.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

struct JisCase {
    const char *label;
    std::string input;
    std::string text;
};

const JisCase kCases[] = {
    {"kanji_lines", "\x1b$B%U%)\x1b(B\n\x1b$B%*!<\x1b(B\n", "フォ\nオー\n"},
    {"ascii_between", "\x1b$BF|\x1b(B\nplain\r\n\x1b$BK\\\x1b(B\n", "日\nplain\n本\n"},
    {"ascii_then_kanji_on_a_line", "A\x1b$B%U\x1b(B\tB\nC\n", "Aフ\tB\nC\n"},
    {"unclosed_run", "\x1b$BF|\nabc\n", "日\nabc\n"},
    {"half_width_katakana", "\x1b(I1\x1b(B\n\x1b(I2\x1b(B\n", "ｱ\nｲ\n"},
};

class JapaneseJis : public testing::TestWithParam<JisCase> {};

TEST_P(JapaneseJis, ReadsEveryLineFromAscii) {
    TempDir dir;
    WriteFile(dir / "j.txt", GetParam().input);
    RunResult text = RunVstext({"text", "--type", "4023", dir / "j.txt"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Lines, JapaneseJis, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<JisCase> &info) { return std::string(info.param.label); });

std::string IconvTo(const char *charset, const std::string &utf8) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *to = out.data();
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<size_t>(-1));
    EXPECT_NE(iconv(cd, nullptr, nullptr, &to, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(JapaneseJisParagraph, ReadsWhatIconvWrote) {
    const std::string text =
        "ファイルを開けません。\n"
        "Usage: 使い方を表示して終了します\n"
        "\n"
        "標準入力から読み込みます (--help)\n"
        "これは日本語の文章です。\n";
    TempDir dir;
    WriteFile(dir / "j.txt", IconvTo("ISO-2022-JP", text));
    RunResult out = RunVstext({"text", "--type", "4023", dir / "j.txt"});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.out, text);
}

}  // namespace
}  // namespace vs_text::cli_test
