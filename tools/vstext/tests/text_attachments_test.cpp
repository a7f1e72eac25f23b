/*
 * text_attachments_test.cpp - the attachments extract reads as documents
 * of their own: every text part (text/anything) whatever its name or none, a message,
 * and those named as text; not a binary part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// Runs extract on one mail and compares the records at depth 1 with the exact list expected, so an
// extra, missing or reordered child fails the test. The mail holds a body, a patch, a base64
// calendar, an attachment without a name and a binary part. Only the middle three may come back as
// children.
const std::string kMail =
    "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=B\n\n"
    "--B\nContent-Type: text/plain\n\nSee the files.\n"
    "--B\nContent-Type: text/x-patch; name=\"0001-fix.patch\"\nContent-Disposition: attachment\n\n"
    "diff --git a/src/main.c b/src/main.c\n--- a/src/main.c\n+++ b/src/main.c\n@@ -1 +1 @@\n"
    "-int main(void) { return 1; }\n+int main(void) { return 0; }\n"
    "--B\nContent-Type: text/calendar; name=\"invite.ics\"\nContent-Transfer-Encoding: base64\n\n"
    "QkVHSU46VkNBTEVOREFSCkVORDpWQ0FMRU5EQVIK\n"
    "--B\nContent-Type: text/plain\nContent-Disposition: attachment\n\nunnamed words\n"
    "--B\nContent-Type: application/octet-stream; name=\"data.bin\"\nContent-Transfer-Encoding: base64\n\n"
    "AAECAwQF\n--B--\n";

TEST(TextAttachments, EveryTextPartIsADocumentOfItsOwnAndNoBinaryOne) {
    TempDir dir;
    WriteFile(dir / "m.eml", kMail);
    RunOptions inDir;
    // Running inside the folder lets the mail be named by its bare file name, so ids read
    // "m.eml!1" without the temporary path.
    inDir.workingDir = dir.path();
    RunResult r = RunVstext({"extract", "--no-progress", "--jobs", "1", "m.eml"}, inDir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> children;  // each child's id, name and text
    // One record per line; the mail's own record is passed over by the depth check.
    for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = r.out.substr(at, end - at);
        if (line.find("\"depth\":1") == std::string::npos) continue;
        auto value = [&line](const std::string &key) {
            // Skips the key and the four characters around it: for id, the six of "id":" lead to
            // the value. The value ends at the next quote, which suits this mail because its
            // expected values hold none, and JSON escapes stay as written.
            size_t from = line.find("\"" + key + "\":\"") + key.size() + 4;
            return line.substr(from, line.find('"', from) - from);
        };
        children.push_back(value("id") + " " + value("name") + " " + value("text"));
    }
    // The line break before a delimiter belongs to the delimiter, so the patch and the unnamed
    // words end without \n, while the calendar keeps the one inside its base64. The two spaces
    // after "m.eml!3" enclose an empty name.
    EXPECT_EQ(children, (std::vector<std::string>{
                            "m.eml!1 0001-fix.patch diff --git a/src/main.c b/src/main.c\\n--- a/src/main.c\\n+++ b/src/main.c\\n"
                            "@@ -1 +1 @@\\n-int main(void) { return 1; }\\n+int main(void) { return 0; }",
                            "m.eml!2 invite.ics BEGIN:VCALENDAR\\nEND:VCALENDAR\\n",
                            "m.eml!3  unnamed words",
                        }))
        << r.out;
}

}  // namespace
}  // namespace vs_text::cli_test
