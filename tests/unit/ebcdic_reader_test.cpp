// The EBCDIC reader, through the exported entry points, on streams
// opened with the EBCDIC file types 1184 and 4026 to 4037.
//
// The reader sends the EBCDIC byte values themselves, so a byte from 0x41 to
// 0x7E renders as the ASCII character of the same value: the long cases use
// ASCII letters for readable expectations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/textproc.h"
#include "session.h"

namespace {

using vstest::BreakPolicy;
using vstest::RecordingHost;
using vstest::Session;
using vstest::SessionOptions;

// The file type does not affect the output: the test that walks this list expects the same calls
// for each type, and a type added here is run through all of Cases().
const std::vector<int32_t> kEbcdicTypes = {
    VW_TYPE_EBCDIC_TEXT, VW_TYPE_EBCDIC_37,  VW_TYPE_EBCDIC_273, VW_TYPE_EBCDIC_277,
    VW_TYPE_EBCDIC_278,  VW_TYPE_EBCDIC_280, VW_TYPE_EBCDIC_284, VW_TYPE_EBCDIC_285,
    VW_TYPE_EBCDIC_297,  VW_TYPE_EBCDIC_500, VW_TYPE_EBCDIC_870, VW_TYPE_EBCDIC_871,
    VW_TYPE_EBCDIC_1026,
};

std::string A(size_t n, char c = 'a') { return std::string(n, c); }
// Puts a space between the items but none at the end, as the rendered calls are separated, so that
// the result can be joined to other expectations.
std::string Rep(const std::string &item, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? " " : "") + item;
    return out;
}
// Neighbouring printable characters render as one quoted run, even when a dropped byte lay between
// them in the input.
std::string Q(const std::string &text) { return "\"" + text + "\""; }

struct Case {
    const char *name;
    // Input with a zero byte in it must be built with an explicit length, otherwise the string
    // would end at that zero.
    std::string bytes;
    // The rendered calls: a quoted run or C(hex) for characters, S1 for a tab, S4 for a form feed,
    // B1 for a line end, B11 for a cut and B2 for the end of input.
    std::string expected;
};

std::vector<Case> Cases() {
    // A CR sends nothing itself; the LF directly after it sends the B1. Any byte between them
    // breaks the pair, even a dropped one such as NUL or FF. In CR CR LF the second CR makes the
    // pair, so there is one B1.
    std::vector<Case> c = {
        {"empty", "", "B2"},
        {"NL", "\xC1\xC2\x15\xC3", "C(C1) C(C2) B1 C(C3) B2"},
        {"CR LF is a line end", "\xC1\x0D\x25\xC2", "C(C1) B1 C(C2) B2"},
        {"lone LF ends nothing", "\xC1\x25\xC2", "C(C1) C(C2) B2"},
        {"lone CR ends nothing", "\xC1\x0D\xC2", "C(C1) C(C2) B2"},
        {"forgotten LF then CR LF", "\xC1\x25\x0D\x25", "C(C1) B1 B2"},
        {"CR CR LF", "\xC1\x0D\x0D\x25", "C(C1) B1 B2"},
        {"CR LF LF: the second LF is forgotten", "\xC1\x0D\x25\x25\xC2", "C(C1) B1 C(C2) B2"},
        {"CR LF CR LF is two", "\xC1\x0D\x25\x0D\x25\xC2", "C(C1) B1 B1 C(C2) B2"},
        {"LF CR is no pair", "\x25\x0D\xC1", "C(C1) B2"},
        {"tab between CR and LF", "\xC1\x0D\x05\x25", "C(C1) S1 B2"},
        {"space between CR and LF", "\xC1\x0D\x40\x25", "C(C1) \"@\" B2"},
        {"NUL between CR and LF", std::string("\xC1\x0D\x00\x25", 4), "C(C1) B2"},
        {"FF between CR and LF", "\xC1\x0D\xFF\x25", "C(C1) B2"},
        {"NL NL is two", "\x15\x15", "B1 B1 B2"},
        {"CR NL", "\x0D\x15", "B1 B2"},
        {"NL then CR LF", "\x15\x0D\x25", "B1 B1 B2"},
        {"CR at the end", "\xC1\x0D", "C(C1) B2"},
        {"tabs 05 and 29, form feed 0C", "\x05\x29\x0C", "S1 S1 S4 B2"},
        {"EBCDIC space", "\x40", "\"@\" B2"},
        {"FE is sent, FF dropped", "\xFE\xFF", "C(FE) B2"},
        {"other controls dropped", std::string("\xC1\x00\x0A\x0B\x1C\x3F\x3E\xC2", 8),
         "C(C1) C(C2) B2"},
        {"ASCII LF means nothing", "a\nb", "\"ab\" B2"},
        {"ASCII-range graphics", "Hello", "\"Hello\" B2"},
        {"7F is a graphic", "\x7F\x80", "C(7F) C(80) B2"},
    };
    // The 1022-character limit: the cut comes right after the 1023rd.
    c.push_back({"1022 characters are not cut", A(1022) + "\x15" "b", Q(A(1022)) + " B1 \"b\" B2"});
    c.push_back({"1023 characters are cut", A(1023) + "b", Q(A(1023)) + " B11 \"b\" B2"});
    // The cut does not wait to see whether more follows, so B11 comes even when the input ends
    // right there.
    c.push_back({"1023 characters then the end", A(1023), Q(A(1023)) + " B11 B2"});
    // The cut does not absorb a line end that follows it: the CR LF still sends its own B1. The
    // literal is split before b because b is a hex digit and would be read as part of the escape.
    c.push_back({"cut then CR LF", A(1023) + "\x0D\x25" "b", Q(A(1023)) + " B11 B1 \"b\" B2"});
    c.push_back({"1022 then CR LF", A(1022) + "\x0D\x25", Q(A(1022)) + " B1 B2"});
    c.push_back({"CR does not count", A(1022) + "\x0D" "bc", Q(A(1022) + "b") + " B11 \"c\" B2"});
    // Two FFs, a NUL and a lone LF are dropped, so the b is the 1023rd character and brings the
    // cut.
    c.push_back({"dropped bytes do not count", A(1022) + std::string("\xFF\xFF\x00\x25", 4) + "bc",
                 Q(A(1022) + "b") + " B11 \"c\" B2"});
    // 1021 letters, a tab and a form feed make 1023.
    c.push_back({"specials count as characters", A(1021) + "\x05\x0C" "b",
                 Q(A(1021)) + " S1 S4 B11 \"b\" B2"});
    // The count starts again after each cut: 3000 - 2 * 1023 leaves 954, too few for a third.
    c.push_back({"3000 characters: two cuts", A(3000),
                 Q(A(1023)) + " B11 " + Q(A(1023)) + " B11 " + Q(A(954)) + " B2"});
    // The 10-special limit: tabs and form feeds together.
    c.push_back({"10 tabs are not cut", A(10, '\x05') + "b", Rep("S1", 10) + " \"b\" B2"});
    // The eleventh special is still sent, and the cut follows it.
    c.push_back({"11 tabs are cut", A(11, '\x05') + "b", Rep("S1", 11) + " B11 \"b\" B2"});
    c.push_back({"11 of 0x29", A(11, '\x29'), Rep("S1", 11) + " B11 B2"});
    c.push_back({"tabs and form feeds together", A(5, '\x05') + A(5, '\x0C') + "\x29" "b",
                 Rep("S1", 5) + " " + Rep("S4", 5) + " S1 B11 \"b\" B2"});
    // Twelve tabs in all, but the B1 between them resets the count, so neither half reaches
    // eleven.
    c.push_back({"specials are counted per paragraph", A(6, '\x05') + "\x15" + A(6, '\x05'),
                 Rep("S1", 6) + " B1 " + Rep("S1", 6) + " B2"});
    return c;
}

TEST(EbcdicReader, CasesInEveryEbcdicType) {
    for (int32_t type : kEbcdicTypes) {
        for (const Case &tc : Cases()) {
            // Each case is run with both settings and must give the same calls: where the host's
            // reads divide the input, even between a CR and its LF, must not show.
            for (uint32_t maxRead : {0u, 1u}) {
                SCOPED_TRACE(std::to_string(type) + " / " + tc.name + " / maxRead " +
                             std::to_string(maxRead));
                SessionOptions options;
                options.maxRead = maxRead;
                Session s(tc.bytes, type, options);
                EXPECT_EQ(s.ReadAll(), tc.expected);
                EXPECT_EQ(s.host.userMismatches, 0);
            }
        }
    }
}

TEST(EbcdicReader, UnicodeSignatureMeansNothing) {
    // EBCDIC types are not tested for a signature: FF is dropped, FE sent.
    Session s("\xFF\xFE\xC1", VW_TYPE_EBCDIC_TEXT);
    EXPECT_EQ(s.ReadAll(), "C(FE) C(C1) B2");
}

std::vector<std::string> ReadEach(Session &s, size_t reads) {
    std::vector<std::string> out;
    // Makes exactly the number of reads asked for and does not stop at the end of input, so a read
    // past the end appears in the result as another "B2".
    for (size_t i = 0; i < reads; ++i) {
        // An index, not an iterator: the read appends to calls, which may reallocate the vector
        // and make earlier iterators invalid.
        const size_t before = s.host.calls.size();
        s.Read();
        std::vector<vstest::Call> tail(s.host.calls.begin() + static_cast<long>(before),
                                       s.host.calls.end());
        out.push_back(RecordingHost::Render(tail));
    }
    return out;
}

TEST(EbcdicReader, ReadsEndAfterEachBreak) {
    struct AcrossCase {
        const char *name;
        std::string bytes;
        // One string per read; the number of entries also sets how many reads are made.
        std::vector<std::string> reads;
    };
    const std::vector<AcrossCase> cases = {
        {"NL | rest", "\xC1\x15\xC2", {"C(C1) B1", "C(C2) B2", "B2"}},
        {"CR LF | rest", "\xC1\x0D\x25\xC2", {"C(C1) B1", "C(C2) B2"}},
        {"CR LF | LF forgotten", "\xC1\x0D\x25\x25\xC2", {"C(C1) B1", "C(C2) B2"}},
        {"cut | rest", A(1025), {Q(A(1023)) + " B11", "\"aa\" B2"}},
        {"cut | CR LF", A(1023) + "\x0D\x25" "b", {Q(A(1023)) + " B11", "B1", "\"b\" B2"}},
        {"11 specials | rest", A(11, '\x05') + "x", {Rep("S1", 11) + " B11", "\"x\" B2"}},
    };
    for (const AcrossCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        SessionOptions options;
        // With this policy a read returns at each break, so whatever the reader must remember has
        // to last from one read to the next. In "CR LF | LF forgotten" the second LF begins a new
        // read and must still not count as a line end.
        options.policy = BreakPolicy::AlwaysOne;
        Session s(tc.bytes, VW_TYPE_EBCDIC_37, options);
        EXPECT_EQ(ReadEach(s, tc.reads.size()), tc.reads);
    }
}

// A CR left in prevChar by the last read (a restored save area can bring
// it) pairs with the LF that begins the next read; anything else does not.
TEST(EbcdicReader, PrevCharFromTheSaveAreaPairsCrWithLf) {
    struct PrevCase {
        int16_t prev;
        std::string bytes;
        std::string expected;
    };
    const std::vector<PrevCase> cases = {
        {0x0D, "\x25\xC2", "B1 C(C2) B2"},
        {0x25, "\x25\xC2", "C(C2) B2"},
        {0x15, "\x25\xC2", "C(C2) B2"},
        {0x00, "\x25\xC2", "C(C2) B2"},
        {0x25, "\x0D\xC2", "C(C2) B2"},  // never LF CR
    };
    for (const PrevCase &tc : cases) {
        SCOPED_TRACE(tc.prev);
        Session s(tc.bytes, VW_TYPE_EBCDIC_TEXT);
        // Set after the session is opened and before the first read, as if an earlier read had
        // ended with this byte.
        s.proc->save.prevChar = tc.prev;
        EXPECT_EQ(s.ReadAll(), tc.expected);
    }
}

// What each byte leaves in prev, seen in prevChar at the end of input (which
// leaves prev alone).
TEST(EbcdicReader, PrevCharLeftByEachByte) {
    struct PrevCase {
        std::string bytes;
        int16_t prev;
    };
    // Dropped bytes such as FF and 3F are remembered too, which is why they break a CR LF pair. An
    // LF stays as 0x25 only when it completed a pair; otherwise it leaves 0. Bytes from 0x80 on
    // are kept as positive values: C1 is 0xC1.
    const std::vector<PrevCase> cases = {
        {"", 0x00},
        {"\xC1", 0xC1},
        {"\xC1\x25", 0x00},  // a lone LF is forgotten
        {"\xC1\x0D\x25", 0x25},
        {"\xC1\x0D\x25\x25", 0x00},
        {"\xC1\x15", 0x15},
        {"\xC1\x0D", 0x0D},
        {"\x05", 0x05},
        {"\x29", 0x29},
        {"\x0C", 0x0C},
        {"\xFF", 0xFF},
        {"\x3F", 0x3F},
        {"\x40", 0x40},
    };
    for (const PrevCase &tc : cases) {
        SCOPED_TRACE(tc.prev);
        Session s(tc.bytes, VW_TYPE_EBCDIC_TEXT);
        s.ReadAll();
        EXPECT_EQ(s.proc->save.prevChar, tc.prev);
    }
}

TEST(EbcdicReader, CrAtTheEndStaysInPrevChar) {
    Session s("\xC1\x0D", VW_TYPE_EBCDIC_TEXT);
    EXPECT_EQ(s.ReadAll(), "C(C1) B2");
    EXPECT_EQ(s.proc->save.prevChar, 0x0D);
}

TEST(EbcdicReader, SaveAndRestoreResumeWithPrevChar) {
    SessionOptions options;
    options.policy = BreakPolicy::AlwaysOne;
    Session s("a\x0D\x25" "b\x15" "c", VW_TYPE_EBCDIC_TEXT, options);
    EXPECT_EQ(ReadEach(s, 1), std::vector<std::string>{"\"a\" B1"});
    EXPECT_EQ(s.proc->save.prevChar, 0x25);
    const auto afterPair = s.Save();
    // The first read took three bytes, a, CR and LF, so the position is that of the b.
    EXPECT_EQ(s.proc->save.streamPos, 3u);
    EXPECT_EQ(ReadEach(s, 3), (std::vector<std::string>{"\"b\" B1", "\"c\" B2", "B2"}));
    ASSERT_EQ(s.Restore(afterPair), 0);
    // The reads in between ended with the c, so 0x25 can only have come back from the saved state.
    EXPECT_EQ(s.proc->save.prevChar, 0x25);
    EXPECT_EQ(ReadEach(s, 2), (std::vector<std::string>{"\"b\" B1", "\"c\" B2"}));
}

}  // namespace
