/*
 * part_charset_test.cpp - the set a mail's text part is read in, as mail
 * readers choose it: by its label as browsers map labels, and by its bytes
 * when the label leaves them open (none, us-ascii, unknown-8bit).  The text,
 * info's line for the part and info --json's reason, and the body as
 * Python's email package decodes it in the set chosen.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

const std::string kHead = "From: a@example.org\nMIME-Version: 1.0\n";
const std::string kUtf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 5 \xE2\x82\xAC\n";  // Grüße – 5 €
const std::string kWords = "Grüße – 5 €\n";
const std::string kUtf8Reason = ", and the 8-bit bytes are valid UTF-8";

struct Case {
    const char *name;
    std::string head;    // the header block, without its empty line
    std::string body;    // the bytes after it
    std::string words;   // the body as shown
    std::string part;    // info's line for the text part
    std::string reason;  // info --json's charsetReason, "" for none
    const char *python;  // the codec Python decodes the body with
};

std::vector<Case> Cases() {
    const std::string ascii = kHead + "Content-Type: text/plain; charset=us-ascii\n";
    return {
        {"no MIME headers, UTF-8", "From: a@example.org\nSubject: hi\n", kUtf8, kWords,
         "text/plain  read as UTF-8 (no charset label" + kUtf8Reason + ")  7bit",
         "no charset label" + kUtf8Reason, "utf-8"},
        // The 7-bit line before the first 8-bit one shows once, in order.
        {"us-ascii, UTF-8 after a 7-bit line", ascii, "first line\n" + kUtf8, "first line\n" + kWords,
         "text/plain  read as UTF-8 (labelled us-ascii, but the bytes are 8-bit" + kUtf8Reason + ")  7bit",
         "labelled us-ascii, but the bytes are 8-bit" + kUtf8Reason, "utf-8"},
        {"us-ascii, windows-1252 bytes", ascii, "Gr\xFC\xDF" "e \x96 5 \x80\n", kWords,
         "text/plain  read as windows-1252 (labelled us-ascii, but the bytes are 8-bit; the 8-bit bytes are not "
         "UTF-8, and read as windows-1252)  7bit",
         "labelled us-ascii, but the bytes are 8-bit; the 8-bit bytes are not UTF-8, and read as windows-1252",
         "cp1252"},
        {"iso-8859-1 with bytes of 0x80-0x9F", kHead + "Content-Type: text/plain; charset=iso-8859-1\n",
         "5 \x80 \x93q\x94 caf\xE9\n", "5 € “q” café\n",
         "text/plain  read as windows-1252 (the Encoding Standard reads iso-8859-1 as windows-1252)  7bit",
         "the Encoding Standard reads iso-8859-1 as windows-1252", "cp1252"},
        // 鎔 and ︰ are in GBK, not in GB2312; their second bytes are ASCII letters.
        {"gb2312 with GBK characters", kHead + "Content-Type: text/plain; charset=gb2312\n",
         "\xD6\xD0\xCE\xC4 \xE6g \xA9U\n", "中文 鎔 ︰\n",
         "text/plain  read as GB18030 (the Encoding Standard reads gb2312 as GBK)  7bit",
         "the Encoding Standard reads gb2312 as GBK", "gbk"},
        {"unknown-8bit in base64, UTF-8",
         kHead + "Content-Type: text/plain; charset=unknown-8bit\nContent-Transfer-Encoding: base64\n",
         "R3LDvMOfZSDigJMgNSDigqwK\n", kWords,
         "text/plain  read as UTF-8 (labelled unknown-8bit, which names no set the kit reads" + kUtf8Reason +
             ")  base64",
         "labelled unknown-8bit, which names no set the kit reads" + kUtf8Reason, "utf-8"},
        {"7-bit, no label", kHead + "Content-Type: text/plain\n", "plain words\n", "plain words\n",
         "text/plain  read as windows-1252  7bit", "", "ascii"},
        {"7-bit, us-ascii", ascii, "plain words\n", "plain words\n",
         "text/plain  read as windows-1252 (declared us-ascii)  7bit", "", "ascii"},
    };
}

std::string JsonReason(const std::string &reason) {
    return reason.empty() ? "\"encoding\":\"7bit\"}" : ",\"charsetReason\":\"" + reason + "\"}";
}

TEST(PartCharset, ChosenByLabelAndBytes) {
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string mail = c.head + "\n" + c.body;
        WriteFile(dir / "m.eml", mail);
        RunResult text = RunVstext({"text", dir / "m.eml"});
        EXPECT_EQ(text.exitCode, 0);
        EXPECT_EQ(text.out, mail.substr(0, c.head.size() + 1) + c.words);

        RunResult info = RunVstext({"info", dir / "m.eml"});
        EXPECT_NE(info.out.find("text parts:     1\n  1  " + c.part + "\n"), std::string::npos) << info.out;
        RunResult json = RunVstext({"info", "--json", dir / "m.eml"});
        const std::string tail = JsonReason(c.reason) + "],\"attachments\"";
        EXPECT_NE(json.out.find(tail), std::string::npos) << json.out;
        if (c.reason.empty()) {
            EXPECT_EQ(json.out.find("charsetReason"), std::string::npos) << json.out;
        }

        // Python's email package, given the set chosen, decodes the same words.
        RunResult python = RunShell(
            "PYTHONIOENCODING=utf-8 exec /usr/bin/python3 -c 'import email, email.policy, sys\n"
            "m = email.message_from_binary_file(open(sys.argv[1], \"rb\"), policy=email.policy.default)\n"
            "m.set_param(\"charset\", sys.argv[2])\n"
            "sys.stdout.write(m.get_content())' " +
            std::string(dir / "m.eml") + " " + c.python);
        EXPECT_EQ(python.exitCode, 0) << python.err;
        EXPECT_EQ(python.out, c.words);
    }
}

}  // namespace
}  // namespace vs_text::cli_test
