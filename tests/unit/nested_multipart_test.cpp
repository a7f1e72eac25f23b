// Nested multipart messages: a part whose headers give a boundary opens an
// inner level; its closing delimiter returns to the level around it; a
// delimiter of an outer level also closes the inner levels; data ends at a
// delimiter of any open level.  And a block opened long after the host read
// past it holds its own part's bytes alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoders.h"
#include "frame/textproc.h"
#include "session.h"
#include "substream_client.h"

namespace {

using vstest::BlockMarker;
using vstest::Session;
using vstest::SubStream;

std::string Base64Part(const std::string &name, const std::string &data) {
    return "Content-Type: application/octet-stream; name=\"" + name + "\"\n"
           "Content-Transfer-Encoding: base64\n\n" +
           vstest::JoinLines(vstest::Base64Lines(data));
}

std::string Multipart(const std::string &boundary) {
    return "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
}

struct Opened {
    std::vector<std::string> blocks;  // the bytes of every block, in marker order
    std::string stream;               // the rendered calls of the whole read
};

// Reads the whole mail first, then opens every block, last first.
Opened ReadThenOpen(const std::string &mail) {
    Session s(mail, VW_TYPE_TEXT_MAIL);
    Opened o;
    o.stream = s.ReadAll();
    const std::vector<BlockMarker> markers = vstest::MarkersOf(s.host.calls);
    o.blocks.resize(markers.size());
    for (size_t i = markers.size(); i-- > 0;) {
        SubStream sub(s.proc, markers[i].position, markers[i].flags);
        bool overran = false;
        o.blocks[i] = vstest::ReadToEnd(sub, 512, 1u << 20, &overran);
        EXPECT_FALSE(overran);
    }
    return o;
}

const std::string kA = vstest::RandomBytes(700, 1);
const std::string kB = vstest::RandomBytes(500, 2);
const std::string kC = vstest::RandomBytes(300, 3);
const std::string kD = vstest::RandomBytes(200, 4);

// mixed { alternative { text, a.bin }, b.bin, message { mixed { c.bin } }, d.bin }
TEST(NestedMultipart, EveryPartAfterAnInnerLevelIsFoundWithItsOwnBytes) {
    const std::string mail = "MIME-Version: 1.0\n" + Multipart("out") +
                             "--out\n" + Multipart("alt") +
                             "--alt\nContent-Type: text/plain\n\nbody\n"
                             "--alt\n" + Base64Part("a.bin", kA) +
                             "--alt--\n\n"
                             "--out\n" + Base64Part("b.bin", kB) +
                             "--out\nContent-Type: message/rfc822\n\n"
                             "Subject: forwarded\n" + Multipart("fwd") +
                             "--fwd\n" + Base64Part("c.bin", kC) +
                             "--fwd--\n"
                             "--out\n" + Base64Part("d.bin", kD) +
                             "--out--\n";
    const Opened o = ReadThenOpen(mail);
    EXPECT_EQ(o.blocks, (std::vector<std::string>{kA, kB, kC, kD}));
}

// An outer delimiter closes inner levels whose closing delimiter is missing,
// and the level after them is the outer one again.
TEST(NestedMultipart, OuterDelimiterClosesLevelsLeftOpen) {
    const std::string mail = "MIME-Version: 1.0\n" + Multipart("L0") +
                             "--L0\n" + Multipart("L1") +
                             "--L1\n" + Multipart("L2") +
                             "--L2\n" + Base64Part("a.bin", kA) +
                             "--L0\n" + Base64Part("b.bin", kB) +
                             "--L0--\n";
    const Opened o = ReadThenOpen(mail);
    EXPECT_EQ(o.blocks, (std::vector<std::string>{kA, kB}));
}

// Eight levels, each with a quoted-printable text and then a file after its
// inner level closes: every file is found, so every level's delimiter was
// known when its text ended.  A ninth level takes the place of the eighth,
// as the one level did before levels were kept: the eighth level's text then
// runs on over its file, which is lost, and only that one.
TEST(NestedMultipart, EightLevelsAreKeptAndANinthReplacesTheInnermost) {
    for (int depth : {8, 9}) {
        SCOPED_TRACE(depth);
        std::string mail = "MIME-Version: 1.0\n" + Multipart("L0");
        for (int level = 1; level < depth; ++level)
            mail += "--L" + std::to_string(level - 1) + "\n" + Multipart("L" + std::to_string(level));
        std::vector<std::string> expected;
        for (int level = depth - 1; level >= 0; --level) {
            const std::string b = "--L" + std::to_string(level);
            const std::string data = vstest::RandomBytes(100 + level, level);
            mail += b + "\nContent-Transfer-Encoding: quoted-printable\n\ntext=3D\n" + b + "\n" +
                    Base64Part("f.bin", data) + b + "--\n";
            if (depth == 8 || level != 7) expected.push_back(data);
        }
        EXPECT_EQ(ReadThenOpen(mail).blocks, expected);
    }
}

// The innermost closing delimiter of an inner level does not end MIME: the
// outer level's next part is still read as a part.  The whole stream, with
// the inner level's preamble tagged like the outer one's.
TEST(NestedMultipart, InnerClosingDelimiterReturnsToTheOuterLevel) {
    const std::string mail = "MIME-Version: 1.0\n" + Multipart("out") +
                             "--out\n" + Multipart("in") +
                             "inner preamble\n"
                             "--in\n" + Base64Part("a.bin", "abc") +
                             "--in--\n"
                             "--out\n" + Base64Part("b.bin", "xyz") +
                             "--out--\n";
    Session s(mail, VW_TYPE_TEXT_MAIL);
    const std::string stream = s.ReadAll();
    const std::vector<BlockMarker> markers = vstest::MarkersOf(s.host.calls);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_NE(stream.find("B1 B1 TB(mail,0,1) \"inner preamble\" TE(mail,0) B1 \"--in\" B1"),
              std::string::npos)
        << stream;
    // The second block's flags: a MIME part with delimiters, base64.
    EXPECT_EQ(markers[1].flags >> 16 & (0x0100 | 0x0200), 0x0300u);
    EXPECT_EQ(markers[1].flags & 0xFFFF, 6u);
}

// In a mailbox a new message after a closed one begins a level of its own:
// its blank line ends headers again, so its parts are found.
TEST(NestedMultipart, NextMessageAfterAClosedOneHasItsPartsFound) {
    std::string box;
    std::vector<std::string> expected;
    for (int m = 0; m < 3; ++m) {
        const std::string b = "box" + std::to_string(m);
        const std::string data = vstest::RandomBytes(300, 10 + m);
        box += "From a@b Mon Jan  1 00:00:00 2024\nMIME-Version: 1.0\n" + Multipart(b) + "--" + b +
               "\nContent-Type: text/plain\n\ntext\n--" + b + "\n" + Base64Part("f.bin", data) +
               "--" + b + "--\n\n";
        expected.push_back(data);
    }
    EXPECT_EQ(ReadThenOpen(box).blocks, expected);
}

// Inside a multipart a line that begins with two hyphens ends base64 data
// even when it is no delimiter the state knows; like a delimiter that ends
// data it is hidden with the data.
TEST(NestedMultipart, TwoHyphensEndBase64DataInsideAMultipart) {
    const std::string mail = "MIME-Version: 1.0\n" + Multipart("b") + "--b\n" +
                             Base64Part("a.bin", kA) + "--unknown\nafter\n--b--\n";
    const Opened o = ReadThenOpen(mail);
    ASSERT_EQ(o.blocks.size(), 1u);
    EXPECT_EQ(o.blocks[0], kA);
    EXPECT_NE(o.stream.find("TE(file,0) B1 \"after\" B1 \"--b--\" B1 B2"), std::string::npos)
        << o.stream;
}

TEST(NestedMultipart, SaveAreaHoldsTheLevelsAndReportsItsSize) {
    static_assert(sizeof(ScanState::enclosing) / sizeof(ScanState::enclosing[0]) + 1 >= 8);
    EXPECT_EQ(Session::SaveSize(), sizeof(vs_text::TextSave));
}

}  // namespace
