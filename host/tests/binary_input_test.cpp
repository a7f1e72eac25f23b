/*
 * binary_input_test.cpp - the binary-data judgement on real binaries (an
 * executable, images, archives from Python's test data), on random bytes,
 * and on text that must stay text: control bytes here and there, UTF-16
 * with and without a mark, EBCDIC, 8-bit and double-byte sets.
 */
#include "binary_input.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <fstream>
#include <random>
#include <sstream>

#include "vs_text/hostkit/detect.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::kDetectionHeadSize;
using vs_text::hostkit::detail::BinaryJudgement;
using vs_text::hostkit::detail::JudgeBinary;

// The first bytes of a file, as detection reads them; "" when it is missing.
std::string HeadOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // The buffer starts at the full head size and is cut to what was read, so a short file gives
    // its whole contents and a file that cannot be opened, whose gcount is 0, gives "".
    std::string head(kDetectionHeadSize, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

// A head shorter than the detection size is passed on as the whole file. One that fills it exactly
// counts as a first part, even when the file ends there.
BinaryJudgement Judge(const std::string &head) { return JudgeBinary(head, head.size() < kDetectionHeadSize); }

// Text of several languages, some kilobytes of it.
std::u16string Prose() {
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += u"The quick brown fox jumps over the lazy dog, again and again.\r\n"
                u"Grüße aus Köln – 5 €; naïve café, smörgåsbord.\r\n"
                u"Съешь же ещё этих мягких французских булок.\r\n"
                u"日本語のテキストも少し入っています。\r\n";
    return text;
}

// Text in the named ICU character set. Characters the set lacks are replaced without an error, so
// each caller has to pass text its set can hold. The UTF-16LE and UTF-16BE converters write no
// byte order mark; cases that need one put it in front themselves.
std::string Convert(const std::u16string &text, const char *charset) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(charset, &status);
    // Four bytes per UTF-16 unit is more than UTF-8 needs (at most three), and the 16 spare bytes
    // keep the buffer usable for empty text.
    std::string out(text.size() * 4 + 16, '\0');
    int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                     reinterpret_cast<const UChar *>(text.data()), static_cast<int32_t>(text.size()),
                                     &status);
    ucnv_close(converter);
    // When ucnv_open fails, ucnv_fromUChars sees the failed status and returns 0, and ucnv_close
    // accepts null, so an unknown set ends here as a failed expectation and an empty string.
    EXPECT_TRUE(U_SUCCESS(status)) << charset << ": " << u_errorName(status);
    out.resize(static_cast<size_t>(length));
    return out;
}

// Bytes of a seeded generator, the same everywhere.
std::string RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    // The low byte is taken directly because the standard fixes the output of mt19937 but not that
    // of its distributions; the percentages expected below depend on these exact bytes.
    for (char &c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

TEST(BinaryInput, RealBinariesAreBinaryByTheirSignature) {
    const std::string data = "/usr/lib/python3.11/test/";
    struct Case {
        std::string path;
        const char *reason;
    };
    const Case cases[] = {
        {"/usr/bin/ls", "ELF executable"},
        {data + "imghdrdata/python.png", "PNG image"},
        {data + "imghdrdata/python.jpg", "JPEG image"},
        {data + "imghdrdata/python.gif", "GIF image"},
        {data + "zipdir.zip", "ZIP archive"},
        {data + "testtar.tar.xz", "xz data"},
    };
    for (const Case &c : cases) {
        std::string head = HeadOf(c.path);
        // An empty head would be judged as text and fail with a misleading message, so a missing
        // file is reported as such and the other cases still run.
        if (head.empty()) {
            ADD_FAILURE() << c.path << " is missing (scripts/bootstrap.sh installs Python's test data)";
            continue;
        }
        BinaryJudgement judgement = Judge(head);
        EXPECT_TRUE(judgement.binary) << c.path;
        EXPECT_EQ(judgement.reason, c.reason) << c.path;
    }
}

TEST(BinaryInput, SignaturesOfSmallFiles) {
    struct Case {
        std::string bytes;
        const char *reason;
    };
    // Literals with NUL bytes inside carry an explicit length, as they would otherwise end at the
    // first NUL.
    const Case cases[] = {
        {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n",
         "PDF document"},
        {std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20),
         "gzip data"},
        {std::string("PK\x05\x06", 4) + std::string(18, '\0'), "ZIP archive"},  // an empty archive
        {"BZh91AY&SY\x12\x34", "bzip2 data"},
        {std::string("SQLite format 3\0\x10\x00", 18), "SQLite database"},
    };
    for (const Case &c : cases) EXPECT_EQ(Judge(c.bytes).reason, c.reason) << c.bytes;
}

// The expected reasons hold exact figures, so changing a seed, a size or a text changes them. In
// the UTF-16 case the 2-byte mark and 4096 random bytes make 4098 bytes, or 2049 code units: the
// mark is counted too.
TEST(BinaryInput, BytesNoTextHoldsAreBinary) {
    // Random bytes: nearly a tenth of them are controls no text has.
    EXPECT_EQ(Judge(RandomBytes(kDetectionHeadSize, 1)).reason,
              "control bytes that no text holds (8% of the first 65536 bytes)");
    // A zeroed block before some text.
    std::string zeros = std::string(4096, '\0') + "text after a block of zeros\n";
    // 4096 zeros and 28 bytes of text make 4124 bytes, of which the NULs are 99.3%.
    EXPECT_EQ(Judge(zeros).reason, "NUL bytes (99% of the first 4124 bytes)");
    // UTF-16 by its mark, but random code units.
    EXPECT_EQ(Judge("\xFF\xFE" + RandomBytes(4096, 2)).reason,
              "characters that no text holds in UTF-16 (14% of the first 2049 code units)");
}

TEST(BinaryInput, TextStaysText) {
    std::u16string prose = Prose();
    std::string ascii = Convert(u"The quick brown fox jumps over the lazy dog.\r\n", "US-ASCII");
    std::string plain;
    // 46 bytes a hundred times over, 4600 in all, so the odd bytes put between copies below stay a
    // tiny share: two NULs in 13802 bytes.
    for (int i = 0; i < 100; ++i) plain += ascii;
    struct Case {
        const char *what;
        std::string bytes;
    };
    // Several cases sit close to a binary one. U+4E01 in UTF-16LE is the bytes 01 4E, so half of
    // that text would be control bytes if it were not judged by code units. The two controls among
    // ten bytes are 20%, more than the 8% that condemns the random block, yet so short a text must
    // pass. That literal is split after \x01 because the hex escape would otherwise swallow the
    // letters "cdef".
    const Case cases[] = {
        {"UTF-8", Convert(prose, "UTF-8")},
        {"UTF-16LE with a mark", "\xFF\xFE" + Convert(prose, "UTF-16LE")},
        {"UTF-16BE with a mark", "\xFE\xFF" + Convert(prose, "UTF-16BE")},
        {"UTF-16LE without a mark", Convert(prose, "UTF-16LE")},
        {"UTF-16BE without a mark", Convert(prose, "UTF-16BE")},
        {"UTF-16LE of CJK only, with a mark (no NUL byte)",
         "\xFF\xFE" + Convert(std::u16string(2000, u'\u4E01'), "UTF-16LE")},
        {"windows-1251", Convert(u"Съешь же ещё этих мягких французских булок.\r\n", "windows-1251")},
        {"Shift-JIS", Convert(u"日本語のテキストも少し入っています。\r\n", "Shift_JIS")},
        {"EBCDIC 37 with NL line ends", Convert(u"THE QUICK BROWN FOX\u0085JUMPS OVER THE LAZY DOG\u0085", "ibm-37")},
        {"form feeds, a bell, backspaces", plain + "\f\x07" + plain + "x\bx_\b_\f" + plain},
        {"colour escapes", "\x1B[31mred\x1B[0m and \x1B[1mbold\x1B[0m\n" + plain},
        {"a stray NUL in a log", plain + std::string(1, '\0') + plain + std::string(1, '\0') + plain},
        {"a DOS end-of-file mark", plain + "\x1A"},
        {"a short text with two control bytes", "ab\x01" "cdef\x02gh"},
        {"text that starts like bzip2", "BZh is not a word\n"},
        {"empty", ""},
    };
    for (const Case &c : cases) {
        BinaryJudgement judgement = Judge(c.bytes);
        EXPECT_FALSE(judgement.binary) << c.what << ": " << judgement.reason;
        // A judgement of text must also leave the reason empty, not just the flag unset.
        EXPECT_EQ(judgement.reason, "") << c.what;
    }
}

}  // namespace
}  // namespace hostkit_test
