/*
 * charset_choice_test.cpp - the set a part is read in: byte-order marks,
 * no label, 7-bit labels over 8-bit bytes, labels that name no set, the
 * Encoding Standard's readings and the reasons given; the detector behind
 * it on real 8-bit text; the test for 8-bit bytes.
 */
#include "charset_choice.h"

#include <gtest/gtest.h>

#include "test_library.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::detail::ChoosePartCharset;
using vs_text::hostkit::detail::DetectedCharset;
using vs_text::hostkit::detail::HasEightBitBytes;
using vs_text::hostkit::detail::PartCharset;

TEST(CharsetChoice, ChoosesAsMailReadersDo) {
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 5 \xE2\x82\xAC";  // Grüße – 5 €
    const std::string latin1 = "Gr\xFC\xDF" "e";                                    // Grüße in windows-1252
    struct Case {
        const char *label;
        std::string bytes;
        const char *icuName, *reason;
    };
    const Case cases[] = {
        // No label, or one that says nothing: UTF-8 when the bytes are, else the detector.
        {"", utf8, "UTF-8", "no charset label, and the 8-bit bytes are valid UTF-8"},
        {"", latin1, "(detected)", "no charset label; the 8-bit bytes are not UTF-8, and read as (detected)"},
        {"", "plain ASCII", "windows-1252", ""},
        {"unknown-8bit", utf8, "UTF-8", "labelled unknown-8bit, which names no set the kit reads, and the 8-bit bytes are valid UTF-8"},
        {"x-no-such-set", latin1, "(detected)",
         "labelled x-no-such-set, which names no set the kit reads; the 8-bit bytes are not UTF-8, and read as (detected)"},
        {"x-no-such-set", "plain ASCII", "windows-1252", ""},
        {"x\xFFy", utf8, "UTF-8",  // a label's own bytes are shown as valid UTF-8
         "labelled x\xEF\xBF\xBDy, which names no set the kit reads, and the 8-bit bytes are valid UTF-8"},
        // A 7-bit label over 8-bit bytes, under several of its names.
        {"us-ascii", utf8, "UTF-8", "labelled us-ascii, but the bytes are 8-bit, and the 8-bit bytes are valid UTF-8"},
        {"US-ASCII", latin1, "(detected)",
         "labelled us-ascii, but the bytes are 8-bit; the 8-bit bytes are not UTF-8, and read as (detected)"},
        {"ansi_x3.4-1968", utf8, "UTF-8",
         "labelled ansi_x3.4-1968, but the bytes are 8-bit, and the 8-bit bytes are valid UTF-8"},
        {"iso646-us", utf8, "UTF-8", "labelled iso646-us, but the bytes are 8-bit, and the 8-bit bytes are valid UTF-8"},
        {"us-ascii", "plain ASCII", "windows-1252", ""},
        // The Encoding Standard's readings.
        {"iso-8859-1", latin1, "windows-1252", "the Encoding Standard reads iso-8859-1 as windows-1252"},
        {"\"Latin1\"", latin1, "windows-1252", "the Encoding Standard reads latin1 as windows-1252"},
        {"gb2312", "\xC4\xE3\xBA\xC3", "GB18030", "the Encoding Standard reads gb2312 as GBK"},
        {"ks_c_5601-1987", "\xC7\xD1\xB1\xB9", "windows-949", ""},
        {"utf-16", "a\0b\0", "UTF-16LE", "the Encoding Standard reads utf-16 as UTF-16LE"},
        {"windows-1252", latin1, "windows-1252", ""},
        {"utf-8", utf8, "UTF-8", ""},
        {"UTF8", utf8, "UTF-8", ""},
        {"big5", "\xA4\xA4", "Big5-HKSCS", ""},
        {"shift_jis", "\x93\xFA", "windows-31j", ""},
        {"iso-2022-kr", "\x1B$)C", "ISO-2022-KR", ""},
        // A label outside the standard's table: ICU's aliases and the mislabels.
        {"cp850", latin1, "IBM850", ""},
        // A label the standard lists but no converter here reads.
        {"iso-8859-16", "\xA1", "(detected)",
         "labelled iso-8859-16, which names no set the kit reads; the 8-bit bytes are not UTF-8, and read as (detected)"},
        // A byte-order mark wins.
        {"iso-8859-1", "\xEF\xBB\xBFx", "UTF-8", "a byte-order mark (EF BB BF) before the text"},
        {"utf-8", "\xEF\xBB\xBFx", "UTF-8", ""},
        {"", "\xFF\xFEx\0", "UTF-16LE", "a byte-order mark (FF FE) before the text"},
        {"utf-16", "\xFE\xFF\0x", "UTF-16BE", "a byte-order mark (FE FF) before the text"},
    };
    auto detect = [](std::string_view) { return std::string("(detected)"); };
    for (const Case &c : cases) {
        PartCharset chosen = ChoosePartCharset(c.label, c.bytes, detect);
        EXPECT_EQ(chosen.icuName, c.icuName) << c.label << " / " << c.bytes;
        EXPECT_EQ(chosen.reason, c.reason) << c.label << " / " << c.bytes;
    }
}

TEST(CharsetChoice, TheDetectorReadsEightBitText) {
    struct Case {
        const char *bytes;
        const char *icuName;
    };
    const Case cases[] = {
        // "Съешь же ещё этих мягких французских булок, да выпей чаю."
        {"\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 \xFD\xF2\xE8\xF5 \xEC\xFF\xE3\xEA\xE8\xF5 "
         "\xF4\xF0\xE0\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5 \xE1\xF3\xEB\xEE\xEA, \xE4\xE0 \xE2\xFB\xEF\xE5\xE9 "
         "\xF7\xE0\xFE.\n",
         "windows-1251"},
        // "Grüße aus Köln, schöne Straße, Äpfel und Öl für alle."
        {"Gr\xFC\xDF" "e aus K\xF6ln, sch\xF6ne Stra\xDF" "e, \xC4pfel und \xD6l f\xFCr alle.\n", "windows-1252"},
    };
    for (const Case &c : cases) EXPECT_EQ(DetectedCharset(Library(), c.bytes), c.icuName) << c.bytes;
}

// The test goes eight bytes at a time: a high byte at any place of the
// words or of the tail after them is found, and none in 7-bit text.
TEST(CharsetChoice, EightBitBytesAreFoundAtEveryPlace) {
    const std::string ascii(21, 'a');
    for (size_t length = 0; length <= ascii.size(); ++length) {
        EXPECT_FALSE(HasEightBitBytes(std::string_view(ascii).substr(0, length))) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string text = ascii.substr(0, length);
            text[at] = '\x80';
            EXPECT_TRUE(HasEightBitBytes(text)) << length << " " << at;
        }
    }
}

}  // namespace
}  // namespace hostkit_test
