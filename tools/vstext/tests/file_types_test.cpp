/*
 * file_types_test.cpp - one small file of each of the 36 types through
 * "vstext text --type ID": the UTF-8 text expected is written from the
 * character set's published table (the code page charts of the vendors and
 * the standards bodies), never from our own output.  Each file is read once
 * in a single read and once a break per read, resuming from saved copies:
 * the text must not change.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

struct TypeCase {
    int fileId;
    const char *label;
    std::string input;
    std::string expected;
};

// Bytes are written as escapes; the expected text as UTF-8.
const TypeCase kCases[] = {
    // The 7-bit readers pass printable ASCII, tabs and form feeds only.
    {4000, "ascii_7bit", "Plain ASCII\ttext.\r\nLine 2: caf\xE9!\r\n", "Plain ASCII\ttext.\nLine 2: caf!\n"},
    // IBM PC code page 437.
    {4004, "ascii_8bit", "Gr\x81\xE1" "e \x9C" "5, \x82t\x82 \xE3r\xFD\n\xDA\xC4\xBF\n",
     "Grüße £5, été πr²\n┌─┐\n"},
    {4002, "ansi_7bit", "ANSI 7: na\xEFve\x93\n", "ANSI 7: nave\n"},
    // windows-1252.
    {4005, "ansi_8bit", "caf\xE9 \x80" "5 \x93quoted\x94 \x96 na\xEFve\x85\n", "café €5 “quoted” – naïve…\n"},
    // Mac Roman; "Mac 7 bit" is read by the 8-bit reader.
    {4007, "mac_7bit", "Mac 7: caf\x8E\n", "Mac 7: café\n"},
    {4008, "mac_8bit", "\x80pfel \x9F" "ber \xA7 \xA9 \xAA \xD2x\xD3 \xC9\n", "Äpfel über ß © ™ “x” …\n"},
    // UTF-16 without a signature is big-endian; a surrogate pair is one character.
    {4003, "unicode", std::string("\x00H\x00i\x00\xE9\x20\xAC\x00\n\xD8\x3D\xDE\x00\x00\n", 16), "Hié€\n😀\n"},
    // ISO-8859-2.
    {4013, "latin2", "Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1\n", "Zażółć gęślą jaźń\n"},
    // Code page 932: kanji, hiragana, half-width katakana.
    {4009, "shift_jis", "\x93\xFA\x96\x7B\x8C\xEA ABC \x82\xA0 \xB1\n", "日本語 ABC あ ｱ\n"},
    // EUC-JP, which the filter turns into Shift-JIS codes.
    {4014, "japanese_euc", "\xC6\xFC\xCB\xDC\xB8\xEC \xA4\xA2\n", "日本語 あ\n"},
    // GBK.
    {4010, "chinese_gb", "\xC4\xE3\xBA\xC3 \xD6\xD0\xCE\xC4\n", "你好 中文\n"},
    // Code page 949.
    {4011, "korean", "\xC7\xD1\xB1\xB9\xBE\xEE \xBE\xC8\xB3\xE7\n", "한국어 안녕\n"},
    // Big 5.
    {4012, "big5", "\xA4\xA4\xA4\xE5 \xA4\x6A\xA4\x48\n", "中文 大人\n"},
    // windows-1251.
    {1118, "cyrillic_1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xA8\xB8 \xB9\n", "Привет, мир! Ёё №\n"},
    // KOI8-R.
    {1119, "koi8r", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2!\n", "Привет, мир!\n"},
    // A mail in windows-1252: the header lines are text, the tagged copies
    // of From, Subject and Date are not repeated.
    {1132, "text_mail",
     "From: Ann <ann@example.org>\r\nSubject: Caf\xE9\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\n"
     "Body: cr\xE8me.\r\n",
     "From: Ann <ann@example.org>\nSubject: Café\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n\nBody: crème.\n"},
    // US-ASCII through the 7-bit reader.
    {4022, "seven_bit_text", "Seven\x01 bit\x7F text\xE9.\n", "Seven bit text.\n"},
    // ISO-2022-JP: the escape sequences switch to JIS X 0208 and back.
    {4023, "japanese_jis", "\x1B$BF|K\\8l\x1B(B text\n", "日本語 text\n"},
    // windows-1250.
    {4024, "central_european", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \x8A\x9A\n", "Zażółć gęślą jaźń Šš\n"},
    // SI 960: the letters alef to tav at 0x60 to 0x7A.
    {4015, "hebrew_7bit", "ylem 123\n", "שלום 123\n"},
    // windows-1255.
    {4018, "hebrew", "\xF9\xEC\xE5\xED \xA4\n", "שלום ₪\n"},
    // windows-1256.
    {4021, "arabic", "\xE3\xD1\xCD\xC8\xC7\n", "مرحبا\n"},
    // UTF-8: a character above U+FFFF arrives as its surrogate pair, which
    // the host joins again.
    {4025, "utf8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80!\n", "café € \xF0\x9F\x98\x80!\n"},
    // EBCDIC code pages; 0x15 (NL) ends a line, 0x40 is the space.
    {1184, "ebcdic_text", "\xC8\x85\x93\x93\x96\x40\xA6\x96\x99\x93\x84\x5A\x15", "Hello world!\n"},
    {4026, "ebcdic_37", "\xC1\xC2\xC3\x40\x4A\x5B\x7C\xBA\xBB\x15", "ABC ¢$@[]\n"},
    {4027, "ebcdic_273", "\xC4\x40\x4A\x5A\x6A\x7C\xC0\xD0\xE0\xA1\x15", "D ÄÜö§äüÖß\n"},
    {4028, "ebcdic_277", "\x5B\x7B\x7C\x40\xD0\xC0\x6A\x15", "ÅÆØ åæø\n"},
    {4029, "ebcdic_278", "\x5B\x7B\x7C\x40\xD0\xC0\x6A\x40\x79\x15", "ÅÄÖ åäö é\n"},
    {4030, "ebcdic_280", "\xC0\x40\xD0\x40\x6A\x40\x79\x40\xA1\x40\xE0\x40\x7B\x15", "à è ò ù ì ç £\n"},
    {4031, "ebcdic_284", "\xC5\xA2\x97\x81\x6A\x81\x40\x7B\x15", "España Ñ\n"},
    {4032, "ebcdic_285", "\x5B\xF5\x40\x4A\xF1\x15", "£5 $1\n"},
    {4033, "ebcdic_297", "\xC0\x7C\xD0\xE0\x6A\x40\x7B\x15", "éàèçù £\n"},
    {4034, "ebcdic_500", "\x4A\x5A\x4F\x40\xBB\x15", "[]! |\n"},
    {4035, "ebcdic_870", "\x47\x45\x52\x40\x67\x63\x40\x59\x15", "čáę ČÄ ß\n"},
    // (The charts disagree on the thorns at 0x4A and 0xC0; they are left out.)
    {4036, "ebcdic_871", "\x5A\x79\x7C\xD0\xA1\xE0\x15", "ÆðÐæö´\n"},
    {4037, "ebcdic_1026", "\x4A\x5A\x5B\x6A\x79\x7B\x7C\xC0\xD0\xE0\x15", "ÇĞİşıÖŞçğü\n"},
};

class FileTypeText : public testing::TestWithParam<TypeCase> {};

TEST_P(FileTypeText, TextMatchesThePublishedTable) {
    const TypeCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "input", c.input);
    RunResult whole = RunVstext({"text", "--type", std::to_string(c.fileId), dir / "input"});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(whole.out, c.expected);
}

TEST_P(FileTypeText, ReadingABreakAtATimeChangesNothing) {
    const TypeCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "input", c.input);
    RunResult chunked = RunVstext({"text", "--chunk", "1", "--type", std::to_string(c.fileId), dir / "input"});
    EXPECT_EQ(chunked.exitCode, 0) << chunked.err;
    EXPECT_EQ(chunked.out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, FileTypeText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TypeCase> &info) {
                             return std::string(info.param.label) + "_" + std::to_string(info.param.fileId);
                         });

}  // namespace
}  // namespace vs_text::cli_test
