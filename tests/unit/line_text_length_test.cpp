// How much of a line's text its readers read: LineTextLength, and the begin
// line's name taken from a record whose len claims more than its text holds
// in front of the two terminating zeros.  (The senders and the mail header
// display are held to the same bound in their own tests.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scan/begin_line.h"
#include "scan/lines.h"

namespace {

using namespace vs_text;

TEST(LineTextLength, IsLenUpToTheTextBeforeItsTwoZeros) {
    const struct {
        uint16_t len;
        uint16_t expected;
    } cases[] = {{0, 0}, {1, 1}, {1023, 1023}, {1024, 1024}, {1025, 1024}, {1026, 1024}, {65535, 1024}};
    for (const auto &c : cases) {
        LineRecord line{};
        line.len = c.len;
        EXPECT_EQ(LineTextLength(&line), c.expected) << c.len;
    }
    EXPECT_EQ(kMaxTextBytes + 2u, sizeof LineRecord{}.text);
}

// A record whose whole text is filled and whose len runs past it.
LineRecord OverfullLine(const std::string &text, uint16_t len) {
    LineRecord line{};
    EXPECT_EQ(text.size(), sizeof line.text);
    std::memcpy(line.text, text.data(), sizeof line.text);
    line.len = len;
    return line;
}

TEST(LineTextLength, BeginLineNameStopsBeforeTheZeroSlots) {
    // "begin", a mode of 1013 characters and the name, which begins at 1020.
    const std::string text = "begin " + std::string(1013, '6') + " abcdef";
    for (uint16_t len : {uint16_t{1026}, uint16_t{65535}}) {
        const LineRecord line = OverfullLine(text, len);
        char name[kNameBufferSize];
        GetUueFilename(name, &line);
        EXPECT_EQ(std::string(name), "abcd") << len;
    }
}

}  // namespace
