/*
 * message_words_test.cpp - a mail's words (vstext text --body, the body of
 * extract's records): no header lines, delimiters or part headers; the
 * plain part of an alternative unless HTML is preferred or alone; HTML as
 * the text a browser shows; attachments as their marker lines; and
 * extract --no-text.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// multipart/mixed around an alternative (plain 8bit, HTML in base64 with a
// head, a style and a list), a PDF and a text file marked as an attachment.
const std::string kMixed =
    "From: a@example.org\nSubject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=XX\n\n"
    "preamble\n--XX\nContent-Type: multipart/alternative; boundary=YY\n\n"
    "--YY\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\nPlain w\xC3\xB6rds\nline two\n"
    "--YY\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
    // <html><head><style>p{}</style></head><body><p>HTML <b>words</b></p><ul><li>one<li>two</ul></body></html>
    "PGh0bWw+PGhlYWQ+PHN0eWxlPnB7fTwvc3R5bGU+PC9oZWFkPjxib2R5PjxwPkhUTUwgPGI+d29yZHM8L2I+PC9wPjx1bD48bGk+b25l"
    "PGxpPnR3bzwvdWw+PC9ib2R5PjwvaHRtbD4=\n--YY--\n"
    "--XX\nContent-Type: application/pdf; name=\"r.pdf\"\nContent-Transfer-Encoding: base64\n\nJVBERi0x\n"
    "--XX\nContent-Type: text/plain; name=\"notes.txt\"\nContent-Disposition: attachment\n\nnote text\n"
    "--XX--\nepilogue\n";

// One HTML part and nothing else: its text, script and entities handled.
const std::string kHtmlOnly =
    "From: a@example.org\nMIME-Version: 1.0\nContent-Type: text/html; charset=us-ascii\n\n"
    "<p>Only &amp; html</p><script>x()</script>\n<div>two  <a href=\"x\">link</a></div>\n";

// Two inline text parts and a uuencoded file in the first one's lines.
const std::string kInline =
    "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=B\n\n"
    "--B\nContent-Type: text/plain\n\nfirst\nbegin 644 f.txt\n#86)C\n`\nend\nafter\n"
    "--B\nContent-Type: text/plain\nContent-Disposition: inline\n\nsecond\n--B--\n";

TEST(MessageWords, TextBodyPrintsTheWordsOfEachKindOfMessage) {
    struct Case {
        const char *what;
        const std::string &mail;
        std::vector<std::string> options;
        std::string words;
    };
    const Case cases[] = {
        {"alternative: the plain part", kMixed, {}, "Plain wörds\nline two\n[attachment: r.pdf]\n[attachment: notes.txt]\n"},
        {"alternative: the HTML part when preferred", kMixed, {"--prefer-html"},
         "HTML words\n\none\ntwo\n[attachment: r.pdf]\n[attachment: notes.txt]\n"},
        {"HTML alone", kHtmlOnly, {}, "Only & html\n\ntwo link\n"},
        {"inline parts in order", kInline, {}, "first\n[attachment: f.txt]\nafter\nsecond\n"},
        {"no MIME at all", "From: a@example.org\nSubject: s\n\nJust words.\n", {}, "Just words.\n"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        WriteFile(dir / "m.eml", c.mail);
        std::vector<std::string> args = {"text", "--body"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir / "m.eml");
        RunResult r = RunVstext(args);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, c.words) << c.what;
    }
}

TEST(MessageWords, ExtractCarriesTheBodyBesideTheTextOrAloneWithNoText) {
    TempDir dir;
    WriteFile(dir / "m.eml", kInline);
    RunResult both = RunVstext({"extract", "--no-progress", dir / "m.eml"});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    const std::string body = "\"body\":\"first\\n[attachment: f.txt]\\nafter\\nsecond\\n\"";
    EXPECT_NE(both.out.find(body + ",\"text\":\"From: a@example.org\\n"), std::string::npos) << both.out;
    RunResult alone = RunVstext({"extract", "--no-progress", "--no-text", dir / "m.eml"});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    // The record ends with its body; the text attachment's own record follows.
    size_t end = alone.out.find('\n');
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(alone.out.substr(end - body.size() - 1, body.size() + 1), body + "}");
    EXPECT_EQ(alone.out.find("\"text\":"), std::string::npos) << alone.out;
}

}  // namespace
}  // namespace vs_text::cli_test
