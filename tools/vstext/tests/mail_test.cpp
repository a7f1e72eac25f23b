/*
 * mail_test.cpp - a MIME mail through text, info and attachments: headers,
 * a preamble, a quoted-printable body, a base64 attachment, and after the
 * message a uuencoded file; and an attachment split over three part files.
 * The attachments must come out byte for byte as they were encoded.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// The mail is written with CR LF while kMailText holds bare LF, so the text test also fixes that
// line ends come out as LF. The JSON test adds kNl.size() when it works out an offset, so a change
// here carries through to it.
const std::string kNl = "\r\n";

// Keeps the plain bytes beside the message they were encoded into, so a test can compare an
// extracted file with its source instead of decoding the mail a second time.
struct Mail {
    std::string text;
    std::string dataBin;   // the base64 attachment
    std::string notesTxt;  // the uuencoded file
};

Mail BuildMail() {
    Mail mail;
    mail.dataBin = SampleBytes(3000);
    // Two readable lines come before the sample bytes, so the uuencoded file holds text and
    // arbitrary bytes at once.
    mail.notesTxt = "Line one\nLine two\n" + SampleBytes(100, 7);
    std::string &m = mail.text;
    m += "From: Ann Example <ann@example.org>" + kNl;
    m += "To: Bob <bob@example.org>" + kNl;
    m += "Subject: Quarterly report" + kNl;
    m += "Date: Mon, 1 Jan 2024 10:00:00 +0000" + kNl;
    m += "MIME-Version: 1.0" + kNl;
    m += "Content-Type: multipart/mixed; boundary=\"XyZ\"" + kNl;
    m += kNl;
    m += "This is a multi-part message in MIME format." + kNl;
    m += kNl;
    m += "--XyZ" + kNl;
    m += "Content-Type: text/plain; charset=windows-1252" + kNl;
    m += "Content-Transfer-Encoding: quoted-printable" + kNl;
    m += kNl;
    // In windows-1252 the escapes E9, E8 and 80 are é, è and €, and 3D is the equals sign itself,
    // which gives "Café crème € 5 = five." in kMailText. Byte 80 tells the charset apart from
    // ISO-8859-1, where it is a control character.
    m += "Caf=E9 cr=E8me =80 5 =3D five." + kNl;
    m += "--XyZ" + kNl;
    m += "Content-Type: application/octet-stream; name=\"data.bin\"" + kNl;
    m += "Content-Transfer-Encoding: base64" + kNl;
    m += kNl;
    m += Base64Lines(mail.dataBin, kNl);
    // This delimiter directly follows the base64 lines. In kMailText neither it nor the empty line
    // before the data appears: the marker stands for both as well as for the data.
    m += "--XyZ" + kNl;
    // No charset is declared for this part, so the JSON test expects an empty declaredCharset and
    // windows-1252 as the set it is read with.
    m += "Content-Type: text/plain" + kNl;
    m += "Content-Transfer-Encoding: quoted-printable" + kNl;
    m += kNl;
    m += "Thanks=2C Ann" + kNl;
    m += "--XyZ--" + kNl;
    // From here on the text lies after the closing delimiter, outside any MIME part. The uuencoded
    // block must be found by its own begin line, and it has no content type to report.
    m += "Also attached, uuencoded:" + kNl;
    m += UuencodeBlock(mail.notesTxt, "notes.txt", kNl);
    m += "Bye." + kNl;
    return mail;
}

// The text: header lines and MIME structure as text, the quoted-printable
// lines decoded (windows-1252), each encoded block replaced by its marker,
// its data lines and end line gone.
const char kMailText[] =
    "From: Ann Example <ann@example.org>\n"
    "To: Bob <bob@example.org>\n"
    "Subject: Quarterly report\n"
    "Date: Mon, 1 Jan 2024 10:00:00 +0000\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"XyZ\"\n"
    "\n"
    "This is a multi-part message in MIME format.\n"
    "\n"
    "--XyZ\n"
    "Content-Type: text/plain; charset=windows-1252\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Café crème € 5 = five.\n"
    "--XyZ\n"
    "Content-Type: application/octet-stream; name=\"data.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "[attachment: data.bin]\n"
    "Content-Type: text/plain\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Thanks, Ann\n"
    "--XyZ--\n"
    "Also attached, uuencoded:\n"
    "[attachment: notes.txt]\n"
    "Bye.\n";

// googletest builds a new fixture for each test, so each one gets its own folder and message.eml.
// mail_ stays available after SetUp because the tests take both the expected bytes and the
// expected offsets from it.
class MailFile : public testing::Test {
protected:
    void SetUp() override {
        mail_ = BuildMail();
        WriteFile(dir_ / "message.eml", mail_.text);
    }
    TempDir dir_;
    Mail mail_;
};

// The same text is demanded for the three --chunk values, so the option may not change what is
// shown.
TEST_F(MailFile, TextShowsTheMessageWithMarkersAndNoRepeatedFields) {
    for (const char *chunk : {"0", "1", "3"}) {
        RunResult r = RunVstext({"text", "--chunk", chunk, dir_ / "message.eml"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, kMailText) << "--chunk " << chunk;
    }
}

TEST_F(MailFile, InfoGivesTypeFieldsAndAttachments) {
    RunResult r = RunVstext({"info", "--json", dir_ / "message.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The expected position is the byte just after the "base64" header line: 6 for the word and 2
    // for CR LF. That is the empty line before the data, so the block is counted from there and
    // not from its first base64 character.
    size_t base64Line = mail_.text.find("base64" + kNl) + 6 + kNl.size();
    size_t beginLine = mail_.text.find("begin 644 notes.txt");
    std::string expected =
        "{\"file\":\"" + (dir_ / "message.eml") +
        "\",\"type\":{\"id\":1132,\"name\":\"Text Mail\",\"reason\":\"auto: mail header block (From:, MIME-Version:)\",\"runnerUp\":null}"
        ",\"charSet\":{\"id\":350486528,\"name\":\"windows-1252\"}"
        ",\"from\":\"Ann Example <ann@example.org>\",\"subject\":\"Quarterly report\""
        ",\"date\":\"Mon, 1 Jan 2024 10:00:00 +0000\",\"dateIso\":\"2024-01-01T10:00:00+00:00\""
        ",\"addresses\":{\"from\":[{\"name\":\"Ann Example\",\"address\":\"ann@example.org\"}],\"sender\":[],"
        "\"replyTo\":[],\"to\":[{\"name\":\"Bob\",\"address\":\"bob@example.org\"}],\"cc\":[],\"bcc\":[]}"
        ",\"messageId\":null,\"inReplyTo\":[],\"references\":[],\"headers\":[[\"From\",\"Ann Example <ann@example.org>\"],"
        "[\"To\",\"Bob <bob@example.org>\"],[\"Subject\",\"Quarterly report\"],"
        "[\"Date\",\"Mon, 1 Jan 2024 10:00:00 +0000\"],[\"MIME-Version\",\"1.0\"],"
        "[\"Content-Type\",\"multipart/mixed; boundary=\\\"XyZ\\\"\"]],\"textParts\":["
        "{\"index\":1,\"contentType\":\"text/plain\",\"declaredCharset\":\"windows-1252\","
        "\"readWith\":\"windows-1252\",\"encoding\":\"quoted-printable\"},"
        "{\"index\":2,\"contentType\":\"text/plain\",\"declaredCharset\":\"\","
        "\"readWith\":\"windows-1252\",\"encoding\":\"quoted-printable\"}],\"attachments\":["
        "{\"index\":1,\"name\":\"data.bin\",\"encoding\":\"base64\","
        "\"contentType\":\"application/octet-stream\",\"contentId\":null,\"disposition\":null,\"position\":" +
        std::to_string(base64Line) + ",\"flags\":";
    // Compares the output up to the first attachment's flags, whose value is left open. ASSERT
    // stops the test here on a mismatch, so the later checks run on output at least as long as
    // expected.
    ASSERT_EQ(r.out.substr(0, expected.size()), expected);
    std::string second = "{\"index\":2,\"name\":\"notes.txt\",\"encoding\":\"uuencode\",\"contentType\":\"\",\"contentId\":null,"
                         "\"disposition\":null,"
                         "\"position\":" +
                         std::to_string(beginLine) + ",\"flags\":";
    EXPECT_NE(r.out.find(second), std::string::npos) << r.out;
    // The four characters close the last attachment, the attachment list and the whole object, so
    // nothing may follow the attachments, such as a list of messages.
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "}]}\n");
}

TEST_F(MailFile, PlainInfoNamesTheFields) {
    RunResult r = RunVstext({"info", dir_ / "message.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("type:           1132 Text Mail (auto: mail header block (From:, MIME-Version:))\n"), std::string::npos);
    // 0x14E40000 is the same number as the id 350486528 in the JSON test, here in hexadecimal.
    EXPECT_NE(r.out.find("character set:  windows-1252 (0x14E40000)\n"), std::string::npos);
    EXPECT_NE(r.out.find("from:           Ann Example <ann@example.org>\n"), std::string::npos);
    EXPECT_NE(r.out.find("subject:        Quarterly report\n"), std::string::npos);
    EXPECT_NE(r.out.find("attachments:    2\n"), std::string::npos);
}

TEST_F(MailFile, AttachmentsComeOutByteForByte) {
    RunResult r = RunVstext({"attachments", "-o", dir_ / "out", dir_ / "message.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, (dir_ / "out") + "/data.bin\n" + (dir_ / "out") + "/notes.txt\n");
    // The folder listing catches a file that was written but not named in the output, which the
    // comparison of r.out would miss.
    EXPECT_EQ(ListFolder(dir_ / "out"), (std::vector<std::string>{"data.bin", "notes.txt"}));
    EXPECT_EQ(ReadFile(dir_ / "out/data.bin"), mail_.dataBin);
    EXPECT_EQ(ReadFile(dir_ / "out/notes.txt"), mail_.notesTxt);
}

// Without -o the names are printed with no folder before them, and the files land in the working
// directory. That is set to the test's own folder, which also lets message.eml be given by its
// bare name.
TEST_F(MailFile, AttachmentsGoToTheCurrentFolderByDefault) {
    RunOptions in;
    in.workingDir = dir_.path();
    RunResult r = RunVstext({"attachments", "message.eml"}, in);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "data.bin\nnotes.txt\n");
    EXPECT_EQ(ReadFile(dir_ / "data.bin"), mail_.dataBin);
}

// A uuencoded file split over split01.uue, split02.uue and split03.uue: the
// sub-stream finds the next parts beside the first by their numbers.
TEST(SplitAttachment, ThreePartFilesJoinIntoOne) {
    TempDir dir;
    std::string big = SampleBytes(10000, 3);
    std::vector<std::string> lines = UuencodeLines(big);
    // Joins the lines from "from" up to but not including "to", so neighbouring calls that share a
    // bound neither repeat nor drop a line.
    auto join = [&](size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to && i < lines.size(); ++i) text += lines[i] + "\n";
        return text;
    };
    // The division rounds down and the last part takes the rest: 223 lines, for example, would be
    // cut into 74, 74 and 75.
    size_t third = lines.size() / 3;
    // The begin line stands in the first file and the end line in the third, so no single file
    // holds a complete block.
    WriteFile(dir / "split01.uue", "part 1 of 3\n\nbegin 644 big.bin\n" + join(0, third));
    WriteFile(dir / "split02.uue", "part 2 of 3\n" + join(third, 2 * third));
    WriteFile(dir / "split03.uue", "part 3 of 3\n" + join(2 * third, lines.size()) + "`\nend\n");

    // Just the first file is named on the command line. Its marker ends the text: the "part 2 of
    // 3" and "part 3 of 3" lines of the other files must not show up.
    RunResult text = RunVstext({"text", "--type", "4005", dir / "split01.uue"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "part 1 of 3\n\n[attachment: big.bin]\n");

    RunResult r = RunVstext({"attachments", "--type", "4005", "-o", dir / "out", dir / "split01.uue"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "out") + "/big.bin\n");
    std::string got = ReadFile(dir / "out/big.bin");
    EXPECT_EQ(got.size(), big.size());
    EXPECT_EQ(got, big);
}

}  // namespace
}  // namespace vs_text::cli_test
