// The body of a mail that is no multipart has no parts: lines in it that
// look like MIME headers (a quoted or pasted message) are text, in a mail
// file only.  A mailbox read as one stream begins each message afresh at
// its "From " line, so that the messages after such a body keep theirs; and
// the uuencoded blocks of a body are found in any of its encodings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoders.h"
#include "session.h"
#include "substream_client.h"

namespace {

using vstest::BlockMarker;
using vstest::Session;
using vstest::SubStream;

// The lines of a quoted message: headers of a base64 part, and text.
const std::string kQuoted =
    "------=_NextPart_000\n"
    "Content-Type: text/plain; charset=\"iso-8859-1\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "Should this not go above?\n";

std::vector<std::string> BlocksOf(Session &s) {
    std::vector<std::string> blocks;
    for (const BlockMarker &m : vstest::MarkersOf(s.host.calls)) {
        SubStream sub(s.proc, m.position, m.flags);
        bool overran = false;
        blocks.push_back(vstest::ReadToEnd(sub, 700, 1u << 20, &overran));
        EXPECT_FALSE(overran);
    }
    return blocks;
}

TEST(MailBodies, QuotedHeadersAreTextInMailOnly) {
    const std::string mail = "From: ian@example.org\nSubject: Re: layout\n\nYou wrote:\n" + kQuoted;
    Session asMail(mail, VW_TYPE_TEXT_MAIL);
    asMail.ReadAll();
    EXPECT_TRUE(vstest::MarkersOf(asMail.host.calls).empty());
    EXPECT_EQ(asMail.host.Text(),
              "ian@example.orgFrom: ian@example.org\nRe: layoutSubject: Re: layout\n\nYou wrote:\n" + kQuoted +
                  "\n");

    // A plain text file finds the MIME block in it: that is what it is for.
    Session asText("Notes\nMIME-Version: 1.0\nContent-Transfer-Encoding: base64\n\nVGV4dA==\n",
                   VW_TYPE_ANSI_8BIT);
    asText.ReadAll();
    EXPECT_EQ(BlocksOf(asText), std::vector<std::string>{"Text"});
}

// A mailbox of a mail without MIME headers, a quoted-printable mail
// without parts and a multipart mail, each quoting headers in its body: the
// attachment of the third is the only block, and the second's body is
// decoded to its end and no further.
TEST(MailBodies, EachMessageOfAMailboxBeginsAfresh) {
    const std::string data = vstest::RandomBytes(900, 7);
    const std::string mailbox =
        "From ann@example.org Mon Jan  1 10:00:00 2024\n"
        "Subject: one\n"
        "\n" +
        kQuoted +
        "\n"
        "From bob@example.org Mon Jan  1 11:00:00 2024\n"
        "Subject: two\n"
        "MIME-Version: 1.0\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "\n" +
        kQuoted +
        "4=2E0\n"
        "\n"
        "From cid@example.org Mon Jan  1 12:00:00 2024\n"
        "Subject: three=2E\n"
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"BB\"\n"
        "\n"
        "--BB\n"
        "Content-Type: application/octet-stream; name=\"d.bin\"\n"
        "Content-Transfer-Encoding: base64\n"
        "\n" +
        vstest::JoinLines(vstest::Base64Lines(data)) + "--BB--\n";
    Session s(mailbox, VW_TYPE_TEXT_MAIL);
    s.ReadAll();
    const std::string text = s.host.Text();
    EXPECT_NE(text.find("\n4.0\n\nFrom cid@example.org Mon Jan  1 12:00:00 2024\nSubject: three=2E\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(BlocksOf(s), std::vector<std::string>{data});
}

// Without a mailbox's first "From " line, a "From " line in a body is text.
TEST(MailBodies, FromLineOfASingleMailIsText) {
    const std::string mail =
        "Subject: one\nMIME-Version: 1.0\nContent-Transfer-Encoding: quoted-printable\n\n"
        "a=3Db\n\nFrom here on\n=3D\n";
    Session s(mail, VW_TYPE_TEXT_MAIL);
    s.ReadAll();
    EXPECT_EQ(s.host.Text(),
              "oneSubject: one\nMIME-Version: 1.0\nContent-Transfer-Encoding: quoted-printable\n\n"
              "a=b\n\nFrom here on\n=\n\n");
}

}  // namespace
