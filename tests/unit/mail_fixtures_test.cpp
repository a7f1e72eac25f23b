// Mail written by Python's email package (tests/mail_fixtures, where
// make_fixtures.py also checks the expected bytes against Python's parser):
// a mailbox, nested multiparts, long base64 lines, quoted-printable soft
// breaks and UTF-8 beyond 16 bits.  The host reads each file whole, then
// opens its blocks in several orders, with random seeks; every block must
// hold exactly the bytes of its part, and the text the same characters as
// Python decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "session.h"
#include "substream_client.h"

#ifndef VS_TEXT_MAIL_FIXTURES
#error "VS_TEXT_MAIL_FIXTURES names the folder of the mail fixtures"
#endif

namespace {

using vstest::BlockMarker;
using vstest::Call;
using vstest::Session;
using vstest::SubStream;

bool Exists(const std::string &name) {
    return std::ifstream(std::string(VS_TEXT_MAIL_FIXTURES) + "/" + name, std::ios::binary).good();
}

std::string Fixture(const std::string &name) {
    std::ifstream in(std::string(VS_TEXT_MAIL_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The decoded parts of a fixture of the given kind ("b64" or "qp"), in order.
std::vector<std::string> Expected(const std::string &name, const std::string &kind) {
    std::vector<std::string> parts;
    for (int k = 0; Exists(name + "." + std::to_string(k) + "." + kind); ++k)
        parts.push_back(Fixture(name + "." + std::to_string(k) + "." + kind));
    return parts;
}

// Equal bytes, or where they first differ (binary parts make poor messages).
::testing::AssertionResult SameBytes(const std::string &got, const std::string &want) {
    if (got == want) return ::testing::AssertionSuccess();
    const size_t n = std::min(got.size(), want.size());
    size_t at = 0;
    while (at < n && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << got.size() << " bytes, not " << want.size()
                                         << "; first difference at byte " << at;
}

std::string ReadBlock(TextProc *proc, const BlockMarker &m, uint32_t chunk) {
    SubStream s(proc, m.position, m.flags);
    EXPECT_TRUE(s.ok());
    bool overran = false;
    std::string data = vstest::ReadToEnd(s, chunk, 1u << 22, &overran);
    EXPECT_FALSE(overran);
    return data;
}

struct MailCase {
    const char *name;
};
void PrintTo(const MailCase &c, std::ostream *os) { *os << c.name; }

class MailFixture : public ::testing::TestWithParam<MailCase> {};

// Read whole, then the blocks forward, backward and shuffled: the bytes of
// each block are its part's, whatever was opened or read before.
TEST_P(MailFixture, EveryBlockHoldsItsPartAloneInAnyOrder) {
    const std::string name = GetParam().name;
    const std::vector<std::string> parts = Expected(name, "b64");
    ASSERT_FALSE(parts.empty());
    Session s(Fixture(name), VW_TYPE_TEXT_MAIL);
    s.ReadAll();
    const std::vector<BlockMarker> markers = vstest::MarkersOf(s.host.calls);
    ASSERT_EQ(markers.size(), parts.size());

    std::vector<size_t> order(markers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<std::vector<size_t>> orders = {order};
    std::reverse(order.begin(), order.end());
    orders.push_back(order);
    std::mt19937 rng(17);
    std::shuffle(order.begin(), order.end(), rng);
    orders.push_back(order);
    for (const auto &o : orders) {
        for (size_t i : o) {
            EXPECT_TRUE(SameBytes(ReadBlock(s.proc, markers[i], 1000), parts[i])) << name << " block " << i;
        }
    }
}

// Random seeks and reads inside each block give the part's bytes there.
TEST_P(MailFixture, RandomSeeksReadThePartsBytes) {
    const std::string name = GetParam().name;
    const std::vector<std::string> parts = Expected(name, "b64");
    Session s(Fixture(name), VW_TYPE_TEXT_MAIL);
    s.ReadAll();
    const std::vector<BlockMarker> markers = vstest::MarkersOf(s.host.calls);
    ASSERT_EQ(markers.size(), parts.size());
    std::mt19937 rng(5);
    for (size_t i = markers.size(); i-- > 0;) {
        const std::string &part = parts[i];
        SubStream sub(s.proc, markers[i].position, markers[i].flags);
        for (int k = 0; k < 40; ++k) {
            const uint32_t at = static_cast<uint32_t>(rng() % part.size());
            const uint32_t n = 1 + static_cast<uint32_t>(rng() % 5000);
            ASSERT_EQ(sub.Seek(0, static_cast<int32_t>(at)), 0) << name << " block " << i;
            std::string got;
            sub.Read(n, &got);
            ASSERT_TRUE(SameBytes(got, part.substr(at, n))) << name << " block " << i << " at " << at;
        }
        ASSERT_EQ(sub.Seek(2, 0), 0);
        EXPECT_EQ(sub.Tell(), part.size() - 1) << name << " block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Python, MailFixture,
                         ::testing::Values(MailCase{"mailbox_five.mbox"}, MailCase{"nested.eml"},
                                           MailCase{"three_levels.eml"},
                                           MailCase{"missing_inner_close.eml"},
                                           MailCase{"base64_one_line.eml"},
                                           MailCase{"base64_long_lines.eml"},
                                           MailCase{"soft_breaks.eml"}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

// The bytes of the calls between the first character of `from` and the
// break after the first line that holds `to`, with a line-end break as LF
// and a cut as nothing: the text a host puts together.
std::string JoinedText(const std::vector<Call> &calls) {
    std::string out;
    for (const Call &c : calls) {
        if (c.routine == VW_OUT_CHAR) out += static_cast<char>(c.args[0]);
        if (c.routine == VW_OUT_BREAK && c.args[0] == VW_BREAK_LINE) out += '\n';
    }
    return out;
}

// A soft line break is a cut: the host joins the pieces into the text
// Python decodes, the character split by the break included.
TEST(QuotedPrintableFixture, SoftBreaksJoinIntoPythonsText) {
    const std::vector<std::string> qp = Expected("soft_breaks.eml", "qp");
    ASSERT_EQ(qp.size(), 1u);
    Session s(Fixture("soft_breaks.eml"), VW_TYPE_TEXT_MAIL);
    s.ReadAll();
    const std::string text = JoinedText(s.host.calls);
    EXPECT_NE(text.find(qp[0]), std::string::npos) << text.substr(text.find("Le plat"), 200);
}

std::u16string Utf16Of(const std::string &bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                       static_cast<uint8_t>(bytes[i + 1]) << 8);
    return units;
}

bool IsHigh(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// Characters beyond 16 bits come as the surrogate pairs Python's UTF-16
// encoder gives, and no break, the cut at the size limit included, falls
// between the two halves of a pair.
TEST(Utf8Fixture, SupplementaryCharactersArriveAsWholeSurrogatePairs) {
    const std::u16string expected = Utf16Of(Fixture("utf8_supplementary.txt.utf16"));
    vstest::SessionOptions o;
    o.policy = vstest::BreakPolicy::AlwaysOne;  // every break ends a read
    Session s(Fixture("utf8_supplementary.txt"), VW_TYPE_UTF8, o);
    s.ReadAll();
    std::u16string units;
    uint32_t previous = 0;
    int cuts = 0;
    for (const Call &c : s.host.calls) {
        if (c.routine == VW_OUT_CHAR) units += static_cast<char16_t>(c.args[0]);
        if (c.routine == VW_OUT_BREAK) {
            EXPECT_FALSE(IsHigh(previous)) << "break inside a pair after unit " << units.size();
            if (c.args[0] == VW_BREAK_CUT) ++cuts;
        }
        if (c.routine == VW_OUT_CHAR || c.routine == VW_OUT_BREAK) previous = c.args[0];
    }
    ASSERT_EQ(units.size(), expected.size());
    const auto differ = std::mismatch(units.begin(), units.end(), expected.begin());
    EXPECT_TRUE(differ.first == units.end())
        << "unit " << (differ.first - units.begin()) << " is " << std::hex
        << static_cast<int>(*differ.first) << ", not " << static_cast<int>(*differ.second);
    EXPECT_EQ(cuts, 3);
}

}  // namespace
