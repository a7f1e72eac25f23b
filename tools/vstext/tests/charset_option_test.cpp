/*
 * charset_option_test.cpp - "--charset NAME": the bytes read in a single-byte
 * set that no type names, on every route a file is read by (one stream,
 * pieces on several threads, info), and the names it refuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// "Αθήνα, Ελλάδα" in ISO-8859-7, and its text.
const std::string kGreek = "\xC1\xE8\xDE\xED\xE1, \xC5\xEB\xEB\xDC\xE4\xE1\n";
const std::string kGreekText = "Αθήνα, Ελλάδα\n";

TEST(CharSetOption, ReadsTheBytesInTheNamedSet) {
    TempDir dir;
    WriteFile(dir / "greek.txt", kGreek);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"text", "--charset", "ISO-8859-7", dir / "greek.txt"}, kGreekText},
        {{"text", "--charset", "greek", "--type", "4004", dir / "greek.txt"}, kGreekText},
        // The same bytes in windows-1253 differ only where the sets do.
        {{"text", "--charset", "cp1253", dir / "greek.txt"}, kGreekText},
        {{"text", "--charset", "koi8-u", dir / "greek.txt"}, "аХчМА, еККэДА\n"},
    };
    for (const Case &c : cases) {
        RunResult r = RunVstext(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[2];
    }
    RunResult info = RunVstext({"info", "--charset", "ISO-8859-7", dir / "greek.txt"});
    EXPECT_NE(info.out.find("type:           4005 ANSI 8 bit (given with --charset)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("character set:  ISO-8859-7 (read by the host kit from the bytes the filter passes on)\n"),
              std::string::npos)
        << info.out;
}

// A file read in pieces on several threads gives what one stream gives.
TEST(CharSetOption, PiecesReadInTheNamedSetToo) {
    TempDir dir;
    std::string bytes;
    while (bytes.size() < 64 * 1024) bytes += kGreek;
    WriteFile(dir / "greek.txt", bytes);
    RunResult one = RunVstext({"text", "--charset", "ISO-8859-7", "--jobs", "1", dir / "greek.txt"});
    RunResult pieces =
        RunVstext({"text", "--charset", "ISO-8859-7", "--jobs", "4", "--piece-size", "4096", dir / "greek.txt"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(pieces.exitCode, 0) << pieces.err;
    EXPECT_EQ(one.out.substr(0, kGreekText.size()), kGreekText);
    EXPECT_TRUE(pieces.out == one.out);
}

TEST(CharSetOption, RefusesSetsAnEightBitTypeCannotCarry) {
    TempDir dir;
    WriteFile(dir / "greek.txt", kGreek);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {{"text", "--charset", "Shift_JIS", dir / "greek.txt"},
         2,
         "vstext: --charset: 'Shift_JIS': not a single-byte character set (any single-byte set ICU knows, such "
         "as ISO-8859-7)\n"},
        {{"text", "--charset", "no-such-set", dir / "greek.txt"},
         2,
         "vstext: --charset: 'no-such-set': no character set of that name (any single-byte set ICU knows, such "
         "as ISO-8859-7)\n"},
        {{"text", "--charset", "koi8-u", "--type", "4009", dir / "greek.txt"},
         1,
         "vstext: --charset 'koi8-u' needs an 8-bit type, not 'ShiftJIS'\n"},
    };
    for (const Case &c : cases) {
        RunResult r = RunVstext(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[2];
        EXPECT_EQ(r.err, c.err) << c.args[2];
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace vs_text::cli_test
