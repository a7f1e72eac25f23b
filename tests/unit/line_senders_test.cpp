// The line senders: Put8BitLine with every single-byte and double-byte rule,
// the double-byte runs sixteen bytes at a time against the byte-by-byte
// loop, the JIS X 0208 to Shift-JIS conversion, IsDbcsLeadByte, Put7BitLine
// and SetDataString, called directly on an instance with a recording host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "direct_proc.h"
#include "readers/readers.h"

namespace {

using vstest::DirectProc;
using vstest::MakeLine;

std::string Send8(uint16_t fileId, uint16_t dbcsFileId, const std::string &bytes) {
    DirectProc p(fileId, dbcsFileId);
    LineRecord line = MakeLine(bytes);
    vs_text::Put8BitLine(&line, p.proc);
    EXPECT_EQ(p.host.userMismatches, 0);
    return p.host.Render(true);
}

std::string Send7(uint16_t fileId, uint16_t dbcsFileId, const std::string &bytes) {
    DirectProc p(fileId, dbcsFileId);
    LineRecord line = MakeLine(bytes);
    vs_text::Put7BitLine(&line, p.proc);
    EXPECT_EQ(p.host.userMismatches, 0);
    return p.host.Render(true);
}

// The character codes of the OutChar calls, and nothing else may be sent.
std::vector<uint32_t> CharCodes(const vstest::RecordingHost &host) {
    std::vector<uint32_t> codes;
    for (const vstest::Call &c : host.calls) {
        EXPECT_EQ(c.routine, VW_OUT_CHAR);
        codes.push_back(c.args[0]);
    }
    return codes;
}

constexpr uint16_t kSjis = VW_TYPE_SHIFT_JIS;
constexpr uint16_t kGb = VW_TYPE_CHINESE_GB;
constexpr uint16_t kHangul = VW_TYPE_KOREAN_HANGUL;
constexpr uint16_t kBig5 = VW_TYPE_CHINESE_BIG5;
constexpr uint16_t kEuc = VW_TYPE_JAPANESE_EUC;
constexpr uint16_t kJis = VW_TYPE_JAPANESE_JIS;
constexpr uint16_t kAnsi8 = VW_TYPE_ANSI_8BIT;
constexpr uint16_t kAscii8 = VW_TYPE_ASCII_8BIT;
const uint16_t kDoubleByteSets[] = {kSjis, kGb, kHangul, kBig5, kEuc, kJis};

// ---- Put8BitLine ------------------------------------------------------

struct Case8 {
    const char *name;
    uint16_t fileId;
    uint16_t dbcsFileId;
    std::string bytes;
    const char *expected;
};

void PrintTo(const Case8 &c, std::ostream *os) { *os << c.name; }

class Put8BitLineCases : public ::testing::TestWithParam<Case8> {};

TEST_P(Put8BitLineCases, SendsExactCalls) {
    const Case8 &c = GetParam();
    EXPECT_EQ(Send8(c.fileId, c.dbcsFileId, c.bytes), c.expected) << c.name;
}

const Case8 kCases8[] = {
    // 1-6: single-byte text
    {"printable", kAnsi8, 0, "abc ~{", "\"abc ~{\""},
    {"tab and form feed", kAnsi8, 0, "a\tb\fc", "\"a\" S1 \"b\" S4 \"c\""},
    {"zero byte sends nothing", kAnsi8, 0, std::string("a\0b", 3), "\"ab\""},
    {"E9 and 7F as bytes", kAnsi8, 0, "caf\xE9\x7F", "\"caf\" C(E9) C(7F)"},
    {"controls as bytes", kAnsi8, 0, "\x01\x1B\x0B\x0D\x1F\x80\xFF",
     "C(1) C(1B) C(B) C(D) C(1F) C(80) C(FF)"},
    {"quote is sent like any character", kAnsi8, 0, "\"", "C(22)"},
    // 7-12: backspace by file type
    {"BS in ANSI 8 bit", kAnsi8, 0, "a\bb", "\"a\" C(8) \"b\""},
    {"BS in ASCII 8 bit", kAscii8, 0, "a\bb", "\"ab\""},
    {"BS in Text Mail", VW_TYPE_TEXT_MAIL, 0, "a\bb", "\"a\" C(8) \"b\""},
    {"BS in Shift-JIS", kSjis, kSjis, "a\bb", "\"ab\""},
    {"BS in Japanese JIS", kJis, kJis, "a\bb", "\"ab\""},
    {"BS with an unknown double-byte id", kAnsi8, kAnsi8, "a\bb\xE9", "\"ab\" C(E9)"},
    // 13-22: Shift-JIS
    {"SJIS 82 A0", kSjis, kSjis, "\x82\xA0", "C(82A0)"},
    {"SJIS lowest lead", kSjis, kSjis, "\x81\x40", "C(8140)"},
    {"SJIS 9F FC", kSjis, kSjis, "\x9F\xFC", "C(9FFC)"},
    {"SJIS E0 40", kSjis, kSjis, "\xE0\x40", "C(E040)"},
    {"SJIS highest lead", kSjis, kSjis, "\xFC\x4B", "C(FC4B)"},
    {"SJIS printable trail is consumed", kSjis, kSjis, "a\x82\x41z", "\"a\" C(8241) \"z\""},
    {"SJIS half-width katakana alone", kSjis, kSjis, "\xB1\xA0", "C(B1) C(A0)"},
    {"SJIS non-leads 80 FD", kSjis, kSjis, "\x80\xFD\xFE", "C(80) C(FD) C(FE)"},
    {"SJIS pair then text", kSjis, kSjis, "\x82\xA0\x82\xA2x", "C(82A0) C(82A2) \"x\""},
    {"SJIS tab is no trail", kSjis, kSjis, "\t\x82\xA0", "S1 C(82A0)"},
    // 23-28: Big 5
    {"Big5 A4 40", kBig5, kBig5, "\xA4\x40", "C(A440)"},
    {"Big5 C6 FE", kBig5, kBig5, "\xC6\xFE", "C(C6FE)"},
    {"Big5 C9 40", kBig5, kBig5, "\xC9\x40", "C(C940)"},
    {"Big5 F9 D5", kBig5, kBig5, "\xF9\xD5", "C(F9D5)"},
    {"Big5 C7 is no lead", kBig5, kBig5, "\xC7\x41", "C(C7) \"A\""},
    {"Big5 FA is no lead", kBig5, kBig5, "\xFA\xFA", "C(FA) C(FA)"},
    // 29-33: Chinese GB, read as code page 936 (GBK)
    {"GB B0 A1", kGb, kGb, "\xB0\xA1", "C(B0A1)"},
    {"GB A1 A1", kGb, kGb, "\xA1\xA1", "C(A1A1)"},
    {"GB 9C 79, a trail below 0x80", kGb, kGb, "\x9C\x79", "C(9C79)"},
    {"GB AA 40 and FE FE", kGb, kGb, "\xAA\x40\xFE\xFE", "C(AA40) C(FEFE)"},
    {"GB 80 and FF are no leads", kGb, kGb, "\x80\xFF\x81", "C(80) C(FF)"},
    // 34-38: Korean Hangul, read as code page 949
    {"Hangul B0 A1", kHangul, kHangul, "\xB0\xA1", "C(B0A1)"},
    {"Hangul 8B 9A", kHangul, kHangul, "\x8B\x9A", "C(8B9A)"},
    {"Hangul 81 41", kHangul, kHangul, "\x81\x41", "C(8141)"},
    {"Hangul C9 A1 and FE FE", kHangul, kHangul, "\xC9\xA1\xFE\xFE", "C(C9A1) C(FEFE)"},
    {"Hangul 80 and FF are no leads", kHangul, kHangul, "\x80\xFF", "C(80) C(FF)"},
    // 39-45: Japanese EUC, converted to Shift-JIS
    {"EUC B0 A1", kEuc, kEuc, "\xB0\xA1", "C(889F)"},
    {"EUC DF A1", kEuc, kEuc, "\xDF\xA1", "C(E040)"},
    {"EUC A1 A1", kEuc, kEuc, "\xA1\xA1", "C(8140)"},
    {"EUC A4 A2 (hiragana a)", kEuc, kEuc, "\xA4\xA2", "C(82A0)"},
    {"EUC FE FE", kEuc, kEuc, "\xFE\xFE", "C(EFFC)"},
    {"EUC trail below A1 is taken modulo 256", kEuc, kEuc, "\xB0\x41", "C(883F)"},
    {"EUC 8E is no lead", kEuc, kEuc, "\x8E" "a", "C(8E) \"a\""},
    // 46-50: Japanese JIS: no byte that reaches the table is a JIS row byte,
    // so each goes out as itself and the byte after it is taken on its own.
    {"JIS escape sequence", kJis, kJis, "\x1B$B", "C(1B) \"$B\""},
    {"JIS shift out / in", kJis, kJis, "\x0E\x0F", "C(E) C(F)"},
    {"JIS 8-bit bytes", kJis, kJis, "\x80\xA4\xA2\xFF", "C(80) C(A4) C(A2) C(FF)"},
    {"JIS control before a pair-like byte", kJis, kJis, "\x1B\x82\xA0", "C(1B) C(82) C(A0)"},
    {"JIS unconvertible last byte is kept", kJis, kJis, "ab\x1B", "\"ab\" C(1B)"},
};

INSTANTIATE_TEST_SUITE_P(Table, Put8BitLineCases, ::testing::ValuesIn(kCases8));

// A first byte of a pair as the line's last byte: the pair is cut, nothing is
// sent for it, in every set whose first bytes can begin a pair.  Every first
// byte of every set is tried.
TEST(Put8BitLine, LeadByteLastOnTheLineSendsNothingInEverySet) {
    for (uint16_t set : {kSjis, kGb, kHangul, kBig5, kEuc}) {
        int leads = 0;
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (!vs_text::IsDbcsLeadByte(set, static_cast<uint8_t>(b))) continue;
            ++leads;
            EXPECT_EQ(Send8(set, set, std::string("ab") + static_cast<char>(b)), "\"ab\"")
                << set << " " << b;
        }
        EXPECT_GT(leads, 0) << set;
    }
}

// Every byte that is no first byte and is not printable, tab, form feed,
// zero or backspace goes out as itself in every set.
TEST(Put8BitLine, EveryOtherByteIsSentAsItselfInEverySet) {
    for (uint16_t set : kDoubleByteSets) {
        for (int b = 1; b <= 0xFF; ++b) {
            const auto byte = static_cast<uint8_t>(b);
            if ((b >= 0x20 && b <= 0x7E) || b == 8 || b == 9 || b == 12) continue;
            if (set != kJis && vs_text::IsDbcsLeadByte(set, byte)) continue;
            DirectProc p(set, set);
            LineRecord line = MakeLine(std::string(1, static_cast<char>(b)) + "x");
            vs_text::Put8BitLine(&line, p.proc);
            EXPECT_EQ(CharCodes(p.host), (std::vector<uint32_t>{byte, 'x'})) << set << " " << b;
        }
    }
}

// A length beyond the text field is never followed out of it.
TEST(Put8BitLine, LengthIsBoundedByTheTextField) {
    DirectProc p;
    LineRecord line{};
    std::memset(line.text, 'x', sizeof line.text);
    line.len = 0xFFFF;
    vs_text::Put8BitLine(&line, p.proc);
    EXPECT_EQ(p.host.calls.size(), vs_text::kMaxTextBytes);
    EXPECT_EQ(p.host.Text(), std::string(vs_text::kMaxTextBytes, 'x'));
}

// The longest line: 1022 bytes and the byte the 8-bit reader adds to
// complete a cut pair.
TEST(Put8BitLine, CompletedPairAtTheLineLimit) {
    const std::string line = std::string(1021, 'a') + "\x82\xA0";
    EXPECT_EQ(Send8(kSjis, kSjis, line), "\"" + std::string(1021, 'a') + "\" C(82A0)");
}

// Lines long enough for the double-byte runs to take them in blocks: pairs
// and single bytes across the sixteen-byte pieces and the 64-byte block, a
// pair cut by the line's end, a pair whose second byte is zero.
TEST(Put8BitLine, LongDoubleByteLines) {
    const std::string a61(61, 'a');
    struct Long {
        const char *name;
        std::string bytes;
        std::string expected;
    };
    const Long cases[] = {
        {"pair at 61 and at 63, across the block", a61 + "\x82\xA0\x82\xA2" "b",
         "\"" + a61 + "\" C(82A0) C(82A2) \"b\""},
        {"pair at 62, the block's last start", a61 + "c\x82\xA0" "d", "\"" + a61 + "c\" C(82A0) \"d\""},
        {"pair at 15 across two pieces", std::string(15, 'x') + "\x88\x9F" + std::string(20, 'y'),
         "\"" + std::string(15, 'x') + "\" C(889F) \"" + std::string(20, 'y') + "\""},
        {"lead byte last of a 40-byte line", std::string(39, 'z') + "\x82", "\"" + std::string(39, 'z') + "\""},
        {"second byte zero at 63", a61 + "e\x82" + std::string(1, '\0') + "f", "\"" + a61 + "ef\""},
        {"half-width katakana and a tab", std::string(20, 'k') + "\xB1\t\xDF\x82\xA0" + std::string(20, 'm'),
         "\"" + std::string(20, 'k') + "\" C(B1) S1 C(DF) C(82A0) \"" + std::string(20, 'm') + "\""},
        {"a lead run of odd length before a katakana", std::string(17, 'q') + "\x81\x81\x81\xB1",
         "\"" + std::string(17, 'q') + "\" C(8181) C(81B1)"},
    };
    for (const Long &c : cases) EXPECT_EQ(Send8(kSjis, kSjis, c.bytes), c.expected) << c.name;
}

// ---- SendPairRun -------------------------------------------------------

// The calls of a run, recorded through the user values as the host does.
struct RunCalls {
    std::vector<uint32_t> codes;
};

int32_t RecordCode(uint32_t code, uint32_t user1, uint32_t user2) {
    auto *calls = reinterpret_cast<RunCalls *>(static_cast<uintptr_t>(uint64_t{user2} << 32 | user1));
    calls->codes.push_back(code);
    return 0;
}

struct RunResult {
    std::vector<uint32_t> codes;
    size_t end;
};

RunResult SendRun(bool byByte, const std::vector<uint8_t> &bytes, size_t from, uint16_t set) {
    // Exactly the line's bytes, so that AddressSanitizer sees any read past them.
    auto text = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(text.get(), bytes.data(), bytes.size());
    RunCalls calls;
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&calls));
    const auto user1 = static_cast<uint32_t>(address), user2 = static_cast<uint32_t>(address >> 32);
    const vs_text::PairRunSet &runs = vs_text::PairRunsOf(set);
    const size_t end = byByte ? vs_text::SendPairRunByByte(text.get(), bytes.size(), from, runs, RecordCode, user1, user2)
                              : vs_text::SendPairRun(text.get(), bytes.size(), from, runs, RecordCode, user1, user2);
    return {std::move(calls.codes), end};
}

// Lines made to stress the runs: every byte value, the set's lead bytes in
// runs of every length, zeros, controls, half-width katakana and printable
// ASCII, at lengths around the sixteen-byte pieces and the 64-byte blocks.
class LineMaker {
public:
    LineMaker(uint16_t set, uint32_t seed) : rng_(seed) {
        for (int b = 0; b <= 0xFF; ++b)
            if (vs_text::IsDbcsLeadByte(set, static_cast<uint8_t>(b))) leads_.push_back(static_cast<uint8_t>(b));
        if (leads_.empty()) leads_.push_back(0x82);
    }

    std::vector<uint8_t> Make() {
        static const size_t kLengths[] = {0, 1, 2, 15, 16, 17, 18, 31, 32, 33, 47, 48, 49, 62, 63, 64, 65, 66,
                                          79, 80, 126, 127, 128, 129, 130, 191, 192, 193, 1022, 1024};
        const size_t len = Pick(3) == 0 ? kLengths[Pick(std::size(kLengths))] : Pick(200);
        const unsigned mix = static_cast<unsigned>(Pick(5));
        std::vector<uint8_t> line;
        while (line.size() < len) {
            switch (mix) {
                case 0: line.push_back(static_cast<uint8_t>(Pick(256))); break;  // every value alike
                case 1: AddLeadRun(&line); break;
                default: AddMixed(&line); break;
            }
        }
        line.resize(len);
        return line;
    }

    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

private:
    uint8_t Lead() { return leads_[Pick(leads_.size())]; }

    void AddLeadRun(std::vector<uint8_t> *line) {
        for (size_t n = Pick(70) + 1; n > 0; --n) line->push_back(Lead());
        line->push_back(Pick(2) ? ' ' : static_cast<uint8_t>(Pick(256)));
    }

    // Japanese-like text: words of pairs between spaces and digits, with
    // now and then a byte that needs a decision.
    void AddMixed(std::vector<uint8_t> *line) {
        static const uint8_t kOdd[] = {0, 0, 9, 12, 8, 0x1B, 0x7F, 0x80, 0xA0, 0xB1, 0xDF, 0xFD, 0xFF, 0x0D};
        switch (Pick(8)) {
            case 0: line->push_back(kOdd[Pick(std::size(kOdd))]); break;
            case 1: line->push_back(static_cast<uint8_t>('0' + Pick(10))); break;
            case 2: line->push_back(Lead()); break;  // a lead with whatever comes next
            default:
                for (size_t n = Pick(4) + 1; n > 0; --n) {
                    line->push_back(Lead());
                    line->push_back(static_cast<uint8_t>(Pick(8) == 0 ? Pick(256) : 0x40 + Pick(0xBD)));
                }
                line->push_back(' ');
        }
    }

    std::mt19937 rng_;
    std::vector<uint8_t> leads_;
};

// The runs taken sixteen bytes at a time give the calls and the end of the
// byte-by-byte loop, call for call, in every double-byte set (those whose
// pairs are converted, and no set, send printable ASCII only), from the
// line's start and from any byte of it.
TEST(SendPairRun, SameCallsAsByteByByteInEverySet) {
    const uint16_t sets[] = {kSjis, kGb, kHangul, kBig5, kEuc, kJis, 0, kAnsi8};
    for (uint16_t set : sets) {
        LineMaker maker(set, 12345u + set);
        size_t pairs = 0, stopsInside = 0;
        for (int n = 0; n < 3000; ++n) {
            const std::vector<uint8_t> line = maker.Make();
            if (line.empty()) continue;
            for (size_t from : {size_t{0}, maker.Pick(line.size())}) {
                const RunResult byByte = SendRun(true, line, from, set);
                const RunResult byBlock = SendRun(false, line, from, set);
                ASSERT_EQ(byBlock.codes, byByte.codes) << "set " << set << " line " << n << " from " << from;
                ASSERT_EQ(byBlock.end, byByte.end) << "set " << set << " line " << n << " from " << from;
                for (uint32_t code : byByte.codes) pairs += code > 0xFF;
                stopsInside += byByte.end < line.size();
            }
        }
        // The lines held what the comparison is about.
        if (set == kSjis || set == kGb || set == kHangul || set == kBig5) {
            EXPECT_GT(pairs, 10000u) << set;
        }
        EXPECT_GT(stopsInside, 1000u) << set;
    }
}

// ---- JIS X 0208 to Shift-JIS -------------------------------------------

// The published mapping, by row and cell (both 1 to 94): rows 1 to 62 take
// the first bytes 0x81 to 0x9F, rows 63 to 94 the bytes 0xE0 to 0xEF, two
// rows to a first byte; an odd row's cells take 0x40 to 0x9E, skipping 0x7F,
// an even row's cells 0x9F to 0xFC.
uint32_t ShiftJisOfRowCell(int row, int cell) {
    const int first = row <= 62 ? 0x81 + (row - 1) / 2 : 0xE0 + (row - 63) / 2;
    int second;
    if (row % 2 == 1) {
        second = 0x40 + (cell - 1);
        if (second >= 0x7F) ++second;
    } else {
        second = 0x9F + (cell - 1);
    }
    return static_cast<uint32_t>(first * 256 + second);
}

// Every row and cell, sent as Japanese EUC (both bytes with 0x80 added).
TEST(JisToShiftJis, EveryRowAndCellMatchesThePublishedMapping) {
    for (int row = 1; row <= 94; ++row) {
        DirectProc p(kEuc, kEuc);
        std::string bytes;
        std::vector<uint32_t> expected;
        for (int cell = 1; cell <= 94; ++cell) {
            bytes += static_cast<char>(0xA0 + row);
            bytes += static_cast<char>(0xA0 + cell);
            expected.push_back(ShiftJisOfRowCell(row, cell));
        }
        LineRecord line = MakeLine(bytes);
        vs_text::Put8BitLine(&line, p.proc);
        EXPECT_EQ(CharCodes(p.host), expected) << "row " << row;
    }
}

// Code points as the Shift_JIS tables list them.
TEST(JisToShiftJis, KnownCharacters) {
    struct Point {
        const char *what;
        uint16_t jis;
        uint32_t sjis;
    };
    const Point points[] = {
        {"ideographic space", 0x2121, 0x8140}, {"hiragana a", 0x2422, 0x82A0},
        {"katakana small a", 0x2521, 0x8340},  {"katakana mu", 0x2560, 0x8380},
        {"kanji a (first level 1)", 0x3021, 0x889F}, {"row 62 last", 0x5E7E, 0x9FFC},
        {"row 63 first", 0x5F21, 0xE040},      {"last JIS X 0208 kanji", 0x7426, 0xEAA4},
        {"row 94 last", 0x7E7E, 0xEFFC},
    };
    for (const Point &pt : points) {
        std::string euc = {static_cast<char>((pt.jis >> 8) | 0x80),
                           static_cast<char>((pt.jis & 0xFF) | 0x80)};
        DirectProc p(kEuc, kEuc);
        LineRecord line = MakeLine(euc);
        vs_text::Put8BitLine(&line, p.proc);
        EXPECT_EQ(CharCodes(p.host), (std::vector<uint32_t>{pt.sjis})) << pt.what;
    }
}

// ---- IsDbcsLeadByte ----------------------------------------------------

bool Within(int b, int lo, int hi) { return b >= lo && b <= hi; }

bool ExpectedLead(uint16_t set, int b) {
    switch (set) {
        case kSjis: return Within(b, 0x81, 0x9F) || Within(b, 0xE0, 0xFC);
        case kGb: return Within(b, 0x81, 0xFE);      // code page 936
        case kHangul: return Within(b, 0x81, 0xFE);  // code page 949
        case kBig5: return Within(b, 0xA1, 0xC6) || Within(b, 0xC9, 0xF9);
        case kEuc: return Within(b, 0xA1, 0xFE);
        case kJis:  // what the 8-bit sender hands to the table
            return !(Within(b, 0x20, 0x7E) || b == 9 || b == 12 || b == 0 || b == 8);
        default: return false;
    }
}

TEST(IsDbcsLeadByte, EveryByteOfEverySet) {
    struct SetCount {
        uint16_t set;
        int leads;  // the sizes of the ranges, counted by hand
    };
    const SetCount sets[] = {
        {0, 0},           {kAnsi8, 0},           {kAscii8, 0},
        {VW_TYPE_TEXT_MAIL, 0}, {0xFFFF, 0},     {kSjis, 31 + 29},
        {kGb, 126},       {kHangul, 126},        {kBig5, 38 + 49},
        {kEuc, 94},       {kJis, 256 - 95 - 4},
    };
    for (const SetCount &s : sets) {
        int leads = 0;
        for (int b = 0; b <= 0xFF; ++b) {
            const bool lead = vs_text::IsDbcsLeadByte(s.set, static_cast<uint8_t>(b));
            EXPECT_EQ(lead, ExpectedLead(s.set, b)) << s.set << " " << b;
            leads += lead;
        }
        EXPECT_EQ(leads, s.leads) << s.set;
    }
}

// ---- Put7BitLine -------------------------------------------------------

struct Case7 {
    const char *name;
    std::string bytes;
    const char *expected;
};

void PrintTo(const Case7 &c, std::ostream *os) { *os << c.name; }

class Put7BitLineCases : public ::testing::TestWithParam<Case7> {};

TEST_P(Put7BitLineCases, SendsOnlyPrintableTabsAndFormFeeds) {
    const Case7 &c = GetParam();
    // The double-byte set and the file type make no difference here.
    EXPECT_EQ(Send7(kAnsi8, 0, c.bytes), c.expected) << c.name;
    EXPECT_EQ(Send7(kSjis, kSjis, c.bytes), c.expected) << c.name;
}

const Case7 kCases7[] = {
    {"printable", "abc ~", "\"abc ~\""},
    {"E9 dropped", "caf\xE9s", "\"cafs\""},
    {"backspace, DEL, escape dropped", "a\b\x7F\x1B" "b", "\"ab\""},
    {"escape sequence", "\x1B$B", "\"$B\""},
    {"tab and form feed", "\tx\f", "S1 \"x\" S4"},
    {"zero and controls dropped", std::string("\0\x01\x0D\x1F", 4), ""},
    {"double-byte pair dropped", "\x82\xA0", ""},
    {"empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, Put7BitLineCases, ::testing::ValuesIn(kCases7));

TEST(Put7BitLine, EveryByteValue) {
    DirectProc p;
    std::string all;
    for (int b = 0; b <= 0xFF; ++b) all += static_cast<char>(b);
    LineRecord line = MakeLine(all);
    vs_text::Put7BitLine(&line, p.proc);
    std::string expected = "S1 S4 \"";
    for (int b = 0x20; b <= 0x7E; ++b) expected += b == '"' ? std::string("\" C(22) \"") : std::string(1, static_cast<char>(b));
    expected += "\"";
    EXPECT_EQ(p.host.Render(true), expected);
}

// ---- SetDataString -----------------------------------------------------

LineRecord Soiled() {
    LineRecord line;
    std::memset(&line, 0xAB, sizeof line);
    return line;
}

TEST(SetDataString, CopiesTheStringAndResetsTheLine) {
    LineRecord line = Soiled();
    vs_text::SetDataString(&line, "abc");
    EXPECT_EQ(line.len, 3);
    EXPECT_EQ(line.pos, 0u);
    EXPECT_EQ(line.lineFlags, 0);
    EXPECT_EQ(std::memcmp(line.text, "abc\0\0", 5), 0);
}

TEST(SetDataString, EmptyStringSendsNothing) {
    LineRecord line = Soiled();
    vs_text::SetDataString(&line, "");
    EXPECT_EQ(line.len, 0);
    EXPECT_EQ(line.text[0], 0);
    EXPECT_EQ(line.text[1], 0);
    DirectProc p;
    vs_text::Put8BitLine(&line, p.proc);
    vs_text::Put7BitLine(&line, p.proc);
    EXPECT_TRUE(p.host.calls.empty());
}

TEST(SetDataString, NullStringGivesAnEmptyLine) {
    LineRecord line = Soiled();
    vs_text::SetDataString(&line, nullptr);
    EXPECT_EQ(line.len, 0);
    EXPECT_EQ(line.text[0], 0);
}

// The copy stops at what a line holds, 1023 bytes and two zeros, whatever
// the string's length; nothing of the string beyond is read.
TEST(SetDataString, LongStringIsCutToTheLineCapacity) {
    struct Len {
        size_t chars;
        uint16_t expected;
    };
    for (Len c : {Len{1022, 1022}, Len{1023, 1023}, Len{1024, 1023}, Len{5000, 1023}}) {
        const std::string s(c.chars, 'q');
        LineRecord line = Soiled();
        vs_text::SetDataString(&line, s.c_str());
        EXPECT_EQ(line.len, c.expected) << c.chars;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(line.text), line.len),
                  std::string(c.expected, 'q'));
        EXPECT_EQ(line.text[line.len], 0);
        EXPECT_EQ(line.text[line.len + 1], 0);
    }
    // An unterminated buffer of exactly 1023 bytes is not read past.
    std::vector<char> exact(1023, 'z');
    LineRecord line = Soiled();
    vs_text::SetDataString(&line, exact.data());
    EXPECT_EQ(line.len, 1023);
}

}  // namespace
