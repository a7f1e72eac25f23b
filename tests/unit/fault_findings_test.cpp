// Faults found by injecting host faults and by fuzzing, each pinned with the
// exact values the filter must give.
#include <gtest/gtest.h>

#include <string>

#include "encoders.h"
#include "session.h"
#include "substream_client.h"

namespace {

using vstest::BreakPolicy;
using vstest::Session;
using vstest::SessionOptions;
using vstest::SubStream;

// A read of the host file that fails while a sub-stream decodes a base64
// part is the end of that file: the part's data ends with what the lines
// before the failure, and the line the failure cut short, decode to.  The
// stream used to read the same file on after the failure, taking the rest of
// the cut line for a line of its own, and delivered bytes that are not the
// attachment's.
TEST(FaultFindings, FailedReadInsideABase64PartEndsItsData) {
    const std::string data = vstest::RandomBytes(4000, 9);
    const std::string head =
        "MIME-Version: 1.0\n"
        "Content-Type: application/octet-stream; name=\"a.bin\"\n"
        "Content-Transfer-Encoding: base64\n";
    const std::string text = head + "\n" + vstest::JoinLines(vstest::Base64Lines(data, 76));
    const uint32_t start = static_cast<uint32_t>(head.size());  // the blank line

    SessionOptions options;
    options.policy = BreakPolicy::NeverOne;
    options.fileName = "a.eml";
    Session s(text, VW_TYPE_TEXT_MAIL, options);
    s.ReadAll();
    const auto markers = vstest::MarkersOf(s.host.calls);
    ASSERT_EQ(markers.size(), 1u);
    ASSERT_EQ(markers[0].position, start);

    // The open reads 2048 bytes from the blank line on; the next read, at
    // start + 2048, fails.
    s.io->failReadAt = s.io->counts.read + 2;
    SubStream stream(s.proc, markers[0].position, markers[0].flags);
    ASSERT_TRUE(stream.ok());
    bool overran = false;
    const std::string got = vstest::ReadToEnd(stream, 1000, 2 * text.size(), &overran);
    ASSERT_FALSE(overran);

    // 2048 bytes from the blank line: the blank line, 26 lines of 76
    // characters and their line ends (2002 bytes), and 45 characters of the
    // 27th line: eleven groups (33 bytes) and one character, which gives
    // none.
    const size_t lines = (2048 - 1) / 77;
    const size_t partial = 2048 - 1 - lines * 77;
    ASSERT_EQ(lines, 26u);
    ASSERT_EQ(partial, 45u);
    const size_t expected = lines * 57 + 33;
    EXPECT_EQ(got.size(), expected);
    EXPECT_TRUE(got == data.substr(0, expected)) << "other bytes than the start of the attachment";
    EXPECT_EQ(stream.Tell(), expected);
    EXPECT_EQ(stream.Seek(0, static_cast<int32_t>(expected)), VW_UUE_NO_INPUT);
}

}  // namespace
