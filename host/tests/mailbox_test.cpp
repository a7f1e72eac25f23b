/*
 * mailbox_test.cpp - MailboxSplitter: where messages begin and end, what is
 * not a separator, line ends, data that is not a mailbox, pieces of the
 * scan, and read failures.
 */
#include "vs_text/hostkit/mailbox.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "test_folder.h"
#include "vs_text/hostkit/file_io.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::FileIo;
using vs_text::hostkit::MailboxMessage;
using vs_text::hostkit::MailboxSplitter;

// Each message as the text of its range.
std::vector<std::string> Split(const std::string &data, std::vector<uint64_t> *separators = nullptr,
                               bool *isMailbox = nullptr) {
    // The reader keeps to the contract of a positioned read: it gives fewer bytes than asked for
    // where the data ends and 0 at the end itself. The total size goes in separately, so the two
    // can also be made to disagree, as a later test does.
    MailboxSplitter splitter(
        [&data](uint64_t offset, void *buffer, size_t count) {
            size_t n = offset >= data.size() ? 0 : std::min<size_t>(count, data.size() - offset);
            data.copy(static_cast<char *>(buffer), n, offset);
            return n;
        },
        data.size());
    std::vector<std::string> texts;
    MailboxMessage m;
    // Numbers count from 1 and rise by one per message, so a skipped or repeated message shows
    // here even when the texts look right.
    unsigned expectedNumber = 1;
    while (splitter.next(m)) {
        EXPECT_EQ(m.number, expectedNumber++);
        // Both comparisons allow equality. A message that is the whole of data without separators
        // starts where its separator offset is, at 0, and an empty message has start equal to end.
        EXPECT_LE(m.separator, m.start);
        EXPECT_LE(m.start, m.end);
        // The range is half open: end is the offset just past the last byte of the message.
        texts.push_back(data.substr(m.start, m.end - m.start));
        if (separators) separators->push_back(m.separator);
    }
    // Asked after the loop, when next() has run at least once and has seen the first bytes of the
    // data.
    if (isMailbox) *isMailbox = splitter.isMailbox();
    return texts;
}

struct SplitCase {
    const char *what;
    std::string data;
    std::vector<std::string> messages;
};

TEST(MailboxSplitter, FindsTheMessagesOfATable) {
    // The empty line before a separator belongs to the separator and not to the message. In "From
    // a\nx\n\n" the message starts at 7 and ends at 9, leaving out the line feed at 9. An empty
    // line with no separator or end of data after it stays in the text, which is why the case with
    // the escaped line begins its message with "\n".
    const SplitCase cases[] = {
        {"two messages", "From a@x Mon\nSubject: 1\n\none\n\nFrom b@x Tue\nSubject: 2\n\ntwo\n",
         {"Subject: 1\n\none\n", "Subject: 2\n\ntwo\n"}},
        {"From not after an empty line stays in the message", "From a\nbody\nFrom b said\nmore\n",
         {"body\nFrom b said\nmore\n"}},
        {"an escaped >From stays as it is", "From a\n\n>From here\n\nFrom b\nx\n", {"\n>From here\n", "x\n"}},
        {"CRLF line ends", "From a\r\nA: 1\r\n\r\nbody\r\n\r\nFrom b\r\nB: 2\r\n",
         {"A: 1\r\n\r\nbody\r\n", "B: 2\r\n"}},
        {"from in lower case is no separator", "From a\n\nfrom b\n", {"\nfrom b\n"}},
        {"the empty line at the end is the separator's", "From a\nx\n\n", {"x\n"}},
        {"a separator without a line end at the end", "From a\nx\n\nFrom b", {"x\n", ""}},
        {"empty messages", "From a\n\nFrom b\n\nFrom c\n", {"", "", ""}},
        {"a line of spaces is not empty", "From a\nx\n \nFrom b\n", {"x\n \nFrom b\n"}},
    };
    for (const SplitCase &c : cases) {
        // Starts as the opposite of what is expected, so the check below passes only if Split
        // really stored an answer.
        bool isMailbox = false;
        EXPECT_EQ(Split(c.data, nullptr, &isMailbox), c.messages) << c.what;
        EXPECT_TRUE(isMailbox) << c.what;
    }
}

// The first bytes decide. Separator lines further down do not count once the data begins with
// something other than "From " and its space, and data too short to hold those five bytes is no
// mailbox either. Empty data still gives one message, an empty one.
TEST(MailboxSplitter, DataThatIsNotAMailboxIsOneMessage) {
    for (const std::string &data : {std::string("Subject: x\n\nFrom a\n\nFrom b\n"), std::string(),
                                   std::string("From:a@x\n\nFrom b\n"), std::string("Fro")}) {
        bool isMailbox = true;
        EXPECT_EQ(Split(data, nullptr, &isMailbox), std::vector<std::string>{data});
        EXPECT_FALSE(isMailbox);
    }
}

TEST(MailboxSplitter, SeparatorsAreFoundAcrossPieces) {
    // Messages of varied sizes, so separators and line ends fall on every
    // side of the piece boundaries.
    std::string data;
    std::vector<std::string> expected;
    std::vector<uint64_t> expectedSeparators;
    // The filler grows by one byte per message up to 996 and then starts again, which moves the
    // separators along relative to the piece boundaries. Message 5 is 21 bytes: 10 for its
    // subject, 4 for two line ends, 5 of filler and 2 for the last line end.
    for (unsigned i = 0; data.size() < 3 * MailboxSplitter::kPieceSize; ++i) {
        // Taken before the separator line is appended, so the size so far is the offset of its
        // "F".
        expectedSeparators.push_back(data.size());
        data += "From sender" + std::to_string(i) + " Mon Jan  1 00:00:00 2024\r\n";
        std::string message = "Subject: " + std::to_string(i) + "\r\n\r\n" + std::string(i % 997, 'x') + "\r\n";
        // The extra line end is the empty line that the next separator, or the end of the data,
        // takes; it is therefore missing from the expected message.
        data += message + "\r\n";
        expected.push_back(message);
    }
    std::vector<uint64_t> separators;
    EXPECT_EQ(Split(data, &separators), expected);
    EXPECT_EQ(separators, expectedSeparators);
}

TEST(MailboxSplitter, AReadFailurePassesThrough) {
    // The return type is spelled out because a body that only throws would be deduced to return
    // void. The size of 100 gives next() something to read.
    MailboxSplitter splitter([](uint64_t, void *, size_t) -> size_t { throw std::runtime_error("disk"); },
                             100);
    MailboxMessage m;
    EXPECT_THROW(splitter.next(m), std::runtime_error);
}

TEST(MailboxSplitter, DataShorterThanSaidEndsWhereItEnds) {
    std::string data = "From a\n\nbody\n";
    // The data holds 13 bytes but 1000 are announced, so the scan meets a read of 0 bytes long
    // before the announced end. The message must then end at 13, and the following call must
    // report no more messages.
    MailboxSplitter splitter(
        [&data](uint64_t offset, void *buffer, size_t count) {
            size_t n = offset >= data.size() ? 0 : std::min<size_t>(count, data.size() - offset);
            data.copy(static_cast<char *>(buffer), n, offset);
            return n;
        },
        1000);
    MailboxMessage m;
    ASSERT_TRUE(splitter.next(m));
    EXPECT_EQ(m.start, 7u);
    EXPECT_EQ(m.end, data.size());
    EXPECT_FALSE(splitter.next(m));
}

TEST(MailboxSplitter, SplitsAFile) {
    TestFolder folder;
    WriteBytes(folder / "box", "From a\nA: 1\n\nFrom b\nB: 2\n");
    auto file = FileIo::Open(folder / "box");
    std::vector<MailboxMessage> messages = vs_text::hostkit::SplitMailbox(*file);
    // An assertion that stops the test, since the lines below index both elements.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].separator, 0u);
    EXPECT_EQ(messages[0].start, 7u);
    // Byte 12 is the empty line between the messages: it lies in neither range, and the next
    // separator begins at 13.
    EXPECT_EQ(messages[0].end, 12u);
    EXPECT_EQ(messages[1].separator, 13u);
    EXPECT_EQ(messages[1].start, 20u);
    EXPECT_EQ(messages[1].end, 25u);
}

}  // namespace
}  // namespace hostkit_test

namespace hostkit_test {
namespace {

// This check is stricter than the splitter, which accepts a bare "From a" line. Here a sender and
// a time with digits around a colon must stand on the first line, so that prose opening with "From
// " is not taken for a mailbox.
TEST(MailboxStart, IsASeparatorLineWithASenderAndATime) {
    struct Case {
        const char *head;
        bool mailbox;
    } cases[] = {
        {"From ann@example.org Mon Jan  1 10:00:00 2024\nSubject: x\n", true},
        {"From MAILER-DAEMON Tue Jan  2 10:00:00 2024\n", true},        // Python's mailbox
        {"From - Mon Jan 01 09:05:00 2024\r\n", true},                 // Thunderbird
        {"From 1234@xxx Mon Jan 01 10:00:00 +0000 2024\n", true},      // an archive's export
        {"From ann@example.org Mon Jan  1 9:00 2024", true},           // H:MM, no line end
        {"From the start, this is prose.\nIt has no headers.\n", false},
        {"From: Ann <ann@example.org>\n", false},                      // a header field
        {"From  Mon Jan  1 10:00:00 2024\n", false},                   // no sender
        {"From ann@example.org\n10:00\n", false},                      // the time is on the next line
        {"From ann@example.org Mon Jan 1 1O:OO 2024\n", false},        // no digits
        {"from ann@example.org Mon Jan  1 10:00:00 2024\n", false},
        {"From ", false},
        {"", false},
    };
    for (const Case &c : cases) EXPECT_EQ(vs_text::hostkit::IsMailboxStart(c.head), c.mailbox) << c.head;
}

}  // namespace
}  // namespace hostkit_test
