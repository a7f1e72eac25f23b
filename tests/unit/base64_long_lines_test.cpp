// Base64 lines of any length: a line longer than the scanner's limit comes
// in pieces, and writers may end lines in the middle of a group; the values
// of an unfinished group wait for the next piece or line, and the end of the
// data gives what is left.  Every block reads back as the bytes encoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoders.h"
#include "session.h"
#include "substream_client.h"

namespace {

using vstest::Session;
using vstest::SubStream;

// The base64 text of data cut into lines of the given lengths (cycled).
std::string Wrapped(const std::string &data, const std::vector<size_t> &lengths,
                    const std::string &lineEnd, bool padded = true) {
    std::string text;
    for (const std::string &l : vstest::Base64Lines(data, 1u << 30)) text += l;
    if (!padded) text.erase(text.find_last_not_of('=') + 1);
    std::string out;
    for (size_t at = 0, k = 0; at < text.size(); ++k) {
        const size_t n = lengths[k % lengths.size()];
        out += text.substr(at, n) + lineEnd;
        at += n;
    }
    return out;
}

struct LongCase {
    const char *name;
    size_t bytes;
    std::vector<size_t> lengths;
    std::string lineEnd = "\n";
    bool padded = true;
    std::string beforeDelimiter = "";  // lines between the data and the delimiter
};

std::string Mail(const LongCase &c, const std::string &data) {
    return "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
           "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n" +
           Wrapped(data, c.lengths, c.lineEnd, c.padded) + c.beforeDelimiter + "--b--\n";
}

TEST(Base64LongLines, EveryLineLengthDecodesToTheBytesEncoded) {
    const std::vector<LongCase> cases = {
        {"one line of 400000 characters", 300000, {1u << 30}},
        {"lines of 1021 to 1030 characters", 30000,
         {1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030}},
        {"lines of exactly the limit", 7665, {1022}},
        {"lines of the limit and one more", 7665, {1023}},
        {"CR LF line ends", 5000, {1025}, "\r\n"},
        {"lines of 77 characters, no padding", 1000, {77}, "\n", false},
        {"last group unpadded after a cut", 767, {1u << 30}, "\n", false},
        {"a blank line before the delimiter", 1000, {77}, "\n", false, "\n"},
        {"lines of one character", 200, {1}},
    };
    for (const LongCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = vstest::RandomBytes(c.bytes, static_cast<uint32_t>(c.bytes));
        Session s(Mail(c, data), VW_TYPE_TEXT_MAIL);
        s.ReadAll();
        const auto markers = vstest::MarkersOf(s.host.calls);
        ASSERT_EQ(markers.size(), 1u);
        SubStream sub(s.proc, markers[0].position, markers[0].flags);
        bool overran = false;
        const std::string got = vstest::ReadToEnd(sub, 4000, 1u << 20, &overran);
        EXPECT_EQ(got.size(), data.size());
        EXPECT_TRUE(got == data);
        // A block that begins inside a cut line, read again after going back.
        if (data.size() > 3 * 4096) {
            std::string again;
            ASSERT_EQ(sub.Seek(0, 2 * 4096 + 5), 0);
            sub.Read(100, &again);
            EXPECT_TRUE(again == data.substr(2 * 4096 + 5, 100));
            ASSERT_EQ(sub.Seek(0, 1), 0);
            again.clear();
            sub.Read(100, &again);
            EXPECT_TRUE(again == data.substr(1, 100));
        }
    }
}

// A base64 message of one part without delimiters: its one long line runs
// to the end of the input, whose end gives the last group's bytes.
TEST(Base64LongLines, SinglePartLineRunsToTheEndOfInput) {
    const std::string data = vstest::RandomBytes(5000, 9);
    for (const char *end : {"", "\n"}) {
        SCOPED_TRACE(std::string("ends with ") + (*end ? "a line end" : "its text"));
        std::string b64 = Wrapped(data, {1u << 30}, end);
        b64.erase(b64.find_last_not_of("=\n") + 1);  // unpadded, to test the flush at the end
        b64 += end;
        Session s("MIME-Version: 1.0\nContent-Transfer-Encoding: base64\n\n" + b64,
                  VW_TYPE_TEXT_MAIL);
        s.ReadAll();
        const auto markers = vstest::MarkersOf(s.host.calls);
        ASSERT_EQ(markers.size(), 1u);
        SubStream sub(s.proc, markers[0].position, markers[0].flags);
        bool overran = false;
        EXPECT_TRUE(vstest::ReadToEnd(sub, 999, 1u << 20, &overran) == data);
    }
}

}  // namespace
