/*
 * mail_fields_test.cpp - what info shows of a mail's fields: its To and Cc
 * lines (a name with a comma quoted, groups flattened), and each
 * attachment's content type, Content-ID and disposition in its JSON.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

const std::string kMail =
    "From: Ann <ann@example.org>\n"
    "To: \"Doe, John\" <john@example.com>, Team: b@example.org (Bee), c@example.org;\n"
    "Cc: =?utf-8?q?J=C3=B6rg?= <j@example.de>\n"
    "Subject: s\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/related; boundary=B\n\n"
    "--B\nContent-Type: text/plain\n\nSee the logo.\n"
    "--B\nContent-Type: image/png\nContent-ID: <logo@example.org>\nContent-Disposition: inline\n"
    "Content-Transfer-Encoding: base64\n\niVBORw0K\n--B--\n";

TEST(MailFields, InfoShowsToAndCcAndEachAttachmentsTypeIdAndDisposition) {
    TempDir dir;
    WriteFile(dir / "m.eml", kMail);
    RunResult plain = RunVstext({"info", dir / "m.eml"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("from:           Ann <ann@example.org>\n"
                             "to:             \"Doe, John\" <john@example.com>, b@example.org, c@example.org\n"
                             "cc:             Jörg <j@example.de>\n"
                             "subject:        s\n"),
              std::string::npos)
        << plain.out;
    RunResult json = RunVstext({"info", "--json", dir / "m.eml"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("{\"index\":1,\"name\":\"\",\"encoding\":\"base64\",\"contentType\":\"image/png\","
                            "\"contentId\":\"logo@example.org\",\"disposition\":\"inline\","),
              std::string::npos)
        << json.out;
}

}  // namespace
}  // namespace vs_text::cli_test
