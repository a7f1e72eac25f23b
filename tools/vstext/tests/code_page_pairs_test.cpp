/*
 * code_page_pairs_test.cpp - the double-byte types read the whole code page
 * their character set names: "vstext text --type 4010" reads code page 936
 * (GBK) and "--type 4011" code page 949 as ICU's GBK and windows-949
 * converters do, pair for pair, GB2312 and EUC-KR being only part of them.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// The bytes as ICU reads them, in UTF-8.
std::string IcuText(const char *icuName, const std::string &bytes) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter *)> from(ucnv_open(icuName, &err), ucnv_close);
    std::unique_ptr<UConverter, void (*)(UConverter *)> utf8(ucnv_open("UTF-8", &err), ucnv_close);
    std::string out(bytes.size() * 4 + 16, '\0');
    char *target = out.data();
    const char *source = bytes.data();
    ucnv_convertEx(utf8.get(), from.get(), &target, out.data() + out.size(), &source, bytes.data() + bytes.size(),
                   nullptr, nullptr, nullptr, nullptr, true, true, &err);
    EXPECT_TRUE(U_SUCCESS(err)) << icuName << ": " << u_errorName(err);
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

std::string TextAs(int fileId, const std::string &bytes) {
    TempDir dir;
    WriteFile(dir / "in.txt", bytes);
    RunResult r = RunVstext({"text", "--type", std::to_string(fileId), dir / "in.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

struct PairCase {
    int fileId;
    const char *icuName;
    std::string bytes;
    const char *expected;  // UTF-8
};

// The pairs beyond GB2312 and EUC-KR that were read wrong, and pairs of
// those two that must read as before.
TEST(CodePagePairs, PairsBeyondGb2312AndEucKr) {
    const PairCase cases[] = {
        {4010, "GBK", "\x9C\x79\n", "測\n"},
        {4010, "GBK", "\x81\x40 \x81\xA1 \xAA\x40 \xAB\x91\n", "丂 仭 狜 珣\n"},
        {4010, "GBK", "\xC4\xE3\xBA\xC3\xA3\xA1 GB2312\n", "你好！ GB2312\n"},
        {4011, "windows-949", "\x8B\x9A\n", "떄\n"},
        {4011, "windows-949", "\x81\x41\xA0\xFE \xC6\x52\n", "갂좤 힣\n"},
        {4011, "windows-949", "\xC7\xD1\xB1\xB9\xBE\xEE EUC-KR\n", "한국어 EUC-KR\n"},
    };
    for (const PairCase &c : cases) {
        EXPECT_EQ(IcuText(c.icuName, c.bytes), c.expected) << c.icuName;  // the cases say what ICU says
        EXPECT_EQ(TextAs(c.fileId, c.bytes), c.expected) << c.icuName;
    }
}

// Every pair a lead byte 0x81 to 0xFE begins, with every trail the code page
// gives such pairs, forty to a line.
std::string EveryPair(unsigned firstTrail, unsigned lastTrail, bool (*isTrail)(unsigned)) {
    std::string text;
    int onLine = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = firstTrail; trail <= lastTrail; ++trail) {
            if (!isTrail(trail)) continue;
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
            if (++onLine == 40) {
                text += '\n';
                onLine = 0;
            }
        }
    return text + "\n";
}

bool GbkTrail(unsigned b) { return b != 0x7F; }  // 0x40 to 0xFE
bool UhcTrail(unsigned b) { return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || b >= 0x81; }

TEST(CodePagePairs, EveryPairReadsAsIcuReadsIt) {
    struct WholePage {
        int fileId;
        const char *icuName;
        std::string bytes;
    };
    const WholePage pages[] = {
        {4010, "GBK", EveryPair(0x40, 0xFE, GbkTrail)},
        {4011, "windows-949", EveryPair(0x41, 0xFE, UhcTrail)},
    };
    for (const WholePage &p : pages) {
        std::string ours = TextAs(p.fileId, p.bytes), icu = IcuText(p.icuName, p.bytes);
        ASSERT_EQ(ours.size(), icu.size()) << p.icuName;
        // The first line that differs, rather than the whole page.
        size_t line = 0;
        while (line < icu.size()) {
            size_t end = icu.find('\n', line) + 1;
            ASSERT_EQ(ours.substr(line, end - line), icu.substr(line, end - line)) << p.icuName << " at " << line;
            line = end;
        }
    }
}

}  // namespace
}  // namespace vs_text::cli_test
