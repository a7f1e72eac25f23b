/*
 * forwarded_message_test.cpp - a forwarded message (a message/rfc822 part
 * as it stands, not encoded) read as a document of its own, nested ones to
 * --depth, its words left out of its parent's body; and attachments of no
 * text type kept as documents only when detection reads them as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// The JSON value of key in a record line as written: a string with its
// quotes and escapes, null, a number or a pair; "?" when the key is
// missing.  The first one counts: keys asked are those before any nested
// object holding the same name.
std::string Value(const std::string &line, const std::string &key) {
    size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return "?";
    at += key.size() + 3;
    if (line[at] == '[') return line.substr(at, line.find(']', at) + 1 - at);
    if (line[at] != '"') return line.substr(at, line.find_first_of(",}", at) - at);
    size_t end = at + 1;
    while (line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    return line.substr(at, end + 1 - at);
}

// Each record of an extract run as "KEY=VALUE ..." for the keys asked.
std::vector<std::string> Records(const std::string &out, const std::vector<std::string> &keys) {
    std::vector<std::string> records;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at);
        std::string shown;
        for (const std::string &key : keys) shown += (shown.empty() ? "" : " ") + key + "=" + Value(line, key);
        records.push_back(shown);
    }
    return records;
}

RunResult Extract(const std::string &mail, std::vector<std::string> options = {}) {
    TempDir dir;
    WriteFile(dir / "m.eml", mail);
    RunOptions inDir;
    inDir.workingDir = dir.path();
    std::vector<std::string> args = {"extract", "--no-progress", "--no-text", "--jobs", "1"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("m.eml");
    return RunVstext(args, inDir);
}

// A message/rfc822 part holding the message given, as a mail program
// forwards it.
std::string ForwardPart(const std::string &boundary, const std::string &message) {
    return "--" + boundary + "\r\nContent-Type: message/rfc822\r\nContent-Disposition: inline\r\n\r\n" + message;
}

const std::string kForwarded =
    "From: =?utf-8?q?Carl_B=C3=A4r?= <carl@example.org>\r\n"
    "To: ann@example.com\r\n"
    "Subject: Lunch on Friday\r\n"
    "Date: Sun, 4 Feb 2024 09:30:00 -0500\r\n"
    "Message-ID: <lunch.1@example.org>\r\n"
    "\r\n"
    "Noon at the cafe.\r\n";

const std::string kMail = "From: Ann <ann@example.com>\r\nTo: bob@example.com\r\nSubject: Fwd: Lunch on Friday\r\n"
                          "Date: Mon, 5 Feb 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
                          "--outer\r\nContent-Type: text/plain\r\n\r\nSee below.\r\n" +
                          ForwardPart("outer", kForwarded) + "--outer--\r\n";

TEST(ForwardedMessage, IsADocumentWithItsOwnFieldsAndItsWordsLeaveTheParentsBody) {
    RunResult r = Extract(kMail);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Records(r.out, {"id", "parent", "from", "subject", "dateIso", "messageId", "body"}),
              (std::vector<std::string>{
                  "id=\"m.eml\" parent=? from=\"Ann <ann@example.com>\" subject=\"Fwd: Lunch on Friday\" "
                  "dateIso=\"2024-02-05T10:00:00+00:00\" messageId=null body=\"See below.\\n[message: Lunch on Friday]\\n\"",
                  "id=\"m.eml!1\" parent=\"m.eml\" from=\"Carl Bär <carl@example.org>\" subject=\"Lunch on Friday\" "
                  "dateIso=\"2024-02-04T09:30:00-05:00\" messageId=\"lunch.1@example.org\" body=\"Noon at the cafe.\\n\"",
              }))
        << r.out;
    // The parent lists the message as an attachment of its bytes, as they
    // stand in the file; the child is read as a mail whatever its headers.
    EXPECT_NE(r.out.find("\"attachments\":[{\"index\":1,\"name\":\"\",\"encoding\":\"7bit\",\"contentType\":"
                         "\"message/rfc822\",\"contentId\":null,\"disposition\":\"inline\",\"size\":" +
                         std::to_string(kForwarded.size() - 2) + ","),  // the line end before the delimiter is its
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"type\":{\"id\":1132,\"name\":\"Text Mail\",\"reason\":\"a message/rfc822 attachment\"}"),
              std::string::npos)
        << r.out;
}

TEST(ForwardedMessage, TheFiltersViewStillShowsTheForwardedMessage) {
    TempDir dir;
    WriteFile(dir / "m.eml", kMail);
    RunOptions inDir;
    inDir.workingDir = dir.path();
    RunResult r = RunVstext({"text", "m.eml"}, inDir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "From: Ann <ann@example.com>\nTo: bob@example.com\nSubject: Fwd: Lunch on Friday\n"
              "Date: Mon, 5 Feb 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
              "Content-Type: multipart/mixed; boundary=\"outer\"\n\n"
              "--outer\nContent-Type: text/plain\n\nSee below.\n"
              "--outer\nContent-Type: message/rfc822\nContent-Disposition: inline\n\n"
              "From: Carl Bär <carl@example.org>\nTo: ann@example.com\nSubject: Lunch on Friday\n"
              "Date: Sun, 4 Feb 2024 09:30:00 -0500\nMessage-ID: <lunch.1@example.org>\n\n"
              "Noon at the cafe.\n--outer--\n");
}

TEST(ForwardedMessage, NestedForwardsAreReadToTheDepth) {
    // A message forwarding one that forwards another, each in a multipart.
    const std::string innermost = "Subject: third\r\n\r\nthe first words\r\n";
    const std::string middle = "Subject: second\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=m2\r\n\r\n"
                               "--m2\r\nContent-Type: text/plain\r\n\r\nforwarding again\r\n" +
                               ForwardPart("m2", innermost) + "--m2--\r\n";
    const std::string mail = "Subject: first\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=m1\r\n\r\n"
                             "--m1\r\nContent-Type: text/plain\r\n\r\nlook\r\n" +
                             ForwardPart("m1", middle) + "--m1\r\nContent-Type: text/plain\r\n\r\nbye\r\n--m1--\r\n";
    const std::string outer = "id=\"m.eml\" depth=0 subject=\"first\" body=\"look\\n[message: second]\\nbye\\n\"";
    const std::string second =
        "id=\"m.eml!1\" depth=1 subject=\"second\" body=\"forwarding again\\n[message: third]\\n\"";
    const std::string third = "id=\"m.eml!1!1\" depth=2 subject=\"third\" body=\"the first words\\n\"";
    struct Case {
        const char *depth;
        std::vector<std::string> records;
    } cases[] = {
        {"0", {outer}},
        {"1", {outer, second}},
        {"2", {outer, second, third}},
        {"5", {outer, second, third}},
    };
    for (const Case &c : cases) {
        RunResult r = Extract(mail, {"--depth", c.depth});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Records(r.out, {"id", "depth", "subject", "body"}), c.records) << "--depth " << c.depth << "\n" << r.out;
    }
}

TEST(ForwardedMessage, WithoutSubjectItsLineSaysMessage) {
    const std::string mail = "Subject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n" +
                             ForwardPart("b", "From: x@example.org\r\n\r\nwords\r\n") + "--b--\r\n";
    RunResult r = Extract(mail);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Records(r.out, {"id", "from", "body"}),
              (std::vector<std::string>{"id=\"m.eml\" from=null body=\"[message]\\n\"",
                                        "id=\"m.eml!1\" from=\"x@example.org\" body=\"words\\n\""}))
        << r.out;
}

TEST(DetectedAttachments, ThoseOfNoTextTypeAreDocumentsOnlyWhenTheyHoldText) {
    struct Case {
        const char *label;
        std::string bytes;  // the attachment's, base64 encoded
        std::vector<std::string> records;
    } cases[] = {
        {"plain text", "bm90ZXMgZm9yIHRoZSBtZWV0aW5nCg==",  // "notes for the meeting\n"
         {"id=\"m.eml\" parent=? range=[0,216]", "id=\"m.eml!1\" parent=\"m.eml\" range=[0,22]"}},
        // A bell and escapes among its words: still text.
        {"a log with control bytes",
         "QnVpbGQgbG9nChtbMW1kb25lG1swbSBpbiA0IHMsIGEgYmVsbCBoZXJlOiAHIGFuZCB0aGVuIHRoZSByZXN0IG9mIHRoZSB3b3JkcyBvZiB0aGUgbG9nCg==",
         {"id=\"m.eml\" parent=? range=[0,304]", "id=\"m.eml!1\" parent=\"m.eml\" range=[0,88]"}},
        // No NUL and hardly a control byte: detection finds the signature.
        {"a PDF", "JVBERi0xLjQKJeLjz9MKMSAwIG9iago8PCAvVHlwZSAvQ2F0YWxvZyAvUGFnZXMgMiAwIFIgPj4KZW5kb2JqCnRyYWlsZXIKPDwgL1Jvb3QgMSAwIFIgPj4KJSVFT0YK",
         {"id=\"m.eml\" parent=? range=[0,312]"}},
        // No NUL, but control bytes as random bytes hold them.
        {"a GIF image", "R0lGODlhAQEBAYABAf///ywBAQEBAQEBAQICRAE7", {"id=\"m.eml\" parent=? range=[0,224]"}},
        {"bytes with NUL", "AAECAwQFBgc=", {"id=\"m.eml\" parent=? range=[0,196]"}},
    };
    for (const Case &c : cases) {
        const std::string mail =
            "Subject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
            "--b\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
            c.bytes + "\r\n--b--\r\n";
        RunResult r = Extract(mail);
        ASSERT_EQ(r.exitCode, 0) << c.label << ": " << r.err;
        EXPECT_EQ(Records(r.out, {"id", "parent", "range"}), c.records) << c.label << "\n" << r.out;
    }
}

}  // namespace
}  // namespace vs_text::cli_test
