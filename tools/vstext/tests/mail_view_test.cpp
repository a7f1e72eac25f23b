/*
 * mail_view_test.cpp - mail as people read it, end to end: each part in its
 * own charset (8bit, quoted-printable with a soft break, base64), decoded
 * and unfolded header words and --raw-headers, attachment names from
 * RFC 2231 and folded lines, attachments the stream shows as lines written
 * as their bytes (with the file's own line ends), a MIME entity saved alone,
 * and a mailbox read message by message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// Parts in UTF-8 (quoted-printable, a soft line break), windows-1251
// (8bit), KOI8-R (base64, a body, not an attachment), a quoted-printable
// attachment named with RFC 2231 on a folded line, and an unencoded one.
std::string Message(const std::string &nl) {
    std::string m;
    // Adds the chosen line end to each line, so the LF and CR LF mails differ in nothing else and
    // can share one expected text.
    auto line = [&](const std::string &text) { m += text + nl; };
    line("From: =?iso-8859-1?q?Andr=E9?= Dupont <andre@example.fr>");
    // The encoded word decodes to "Grüße aus Köln,", and plain text follows it. The next line
    // begins with a space, which makes it a continuation: unfolded, the subject reads "Grüße aus
    // Köln, ein langer Betreff".
    line("Subject: =?utf-8?b?R3LDvMOfZSBhdXMgS8O2bG4s?= ein langer");
    line(" Betreff");
    line("Date: Tue, 2 Jan 2024 09:00:00 +0100");
    line("MIME-Version: 1.0");
    line("Content-Type: multipart/mixed; boundary=\"b1\"");
    line("");
    line("--b1");
    line("Content-Type: text/plain; charset=utf-8");
    line("Content-Transfer-Encoding: quoted-printable");
    line("");
    // The "=" at the end of the line is a soft break, so "wi" and the "rd." of the next line join
    // into "wird." with no line end between them. Each umlaut takes two escapes, since the part is
    // in UTF-8.
    line("Gr=C3=BC=C3=9Fe aus K=C3=B6ln, ein Satz, der weich umbrochen wi=");
    line("rd.");
    line("--b1");
    line("Content-Type: text/plain; charset=windows-1251");
    line("Content-Transfer-Encoding: 8bit");
    line("");
    // These are raw windows-1251 bytes for "Привет мир". The base64 part below holds the same
    // words in KOI8-R, so both must come out alike although their bytes differ.
    line("\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0");
    line("--b1");
    line("Content-Type: text/plain; charset=koi8-r");
    line("Content-Transfer-Encoding: base64");
    line("");
    // The decoded bytes end in a line feed of their own. In kText the "--b1" line after this body
    // is missing, just as it is after a base64 attachment, although the body itself is shown as
    // text.
    line("8NLJ18XUIM3J0go=");
    line("--b1");
    // This part carries two names. The one in filename* below is expected to win: "table.csv"
    // remains visible in the header line, but the marker and the written file are called "Tabelle
    // über.csv".
    line("Content-Type: text/csv; name=\"table.csv\"");
    line("Content-Transfer-Encoding: quoted-printable");
    line("Content-Disposition: attachment;");
    // The leading space continues the Content-Disposition line. In the value, utf-8 names the
    // charset, the language between the two quotes is empty, %20 is a space and %C3%BC is ü.
    line(" filename*=utf-8''Tabelle%20%C3%BCber.csv");
    line("");
    // The escape 3D stands for "=", so the decoded line is "a;b=c", two bytes shorter than in the
    // mail. The info test relies on this when it expects 9 bytes for the attachment.
    line("a;b=3Dc");
    line("1;2");
    line("--b1");
    line("Content-Type: text/plain");
    line("Content-Disposition: attachment; filename=\"notes.txt\"");
    line("");
    line("first line");
    line("second line");
    line("--b1--");
    return m;
}

const char kText[] =
    "From: André Dupont <andre@example.fr>\n"
    "Subject: Grüße aus Köln, ein langer Betreff\n"
    "Date: Tue, 2 Jan 2024 09:00:00 +0100\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\n"
    "\n"
    "--b1\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Grüße aus Köln, ein Satz, der weich umbrochen wird.\n"
    "--b1\n"
    "Content-Type: text/plain; charset=windows-1251\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Привет мир\n"
    "--b1\n"
    "Content-Type: text/plain; charset=koi8-r\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "Привет мир\n"
    "Content-Type: text/csv; name=\"table.csv\"\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "Content-Disposition: attachment; filename*=utf-8''Tabelle%20%C3%BCber.csv\n"
    "\n"
    "[attachment: Tabelle über.csv]\n"
    "--b1\n"
    "Content-Type: text/plain\n"
    "Content-Disposition: attachment; filename=\"notes.txt\"\n"
    "\n"
    "[attachment: notes.txt]\n"
    "--b1--\n";

// Writes the same message once with LF and once with CR LF into a folder that is new for each
// test. Tests that need byte offsets read lf.eml and search Message("\n"), which has the same
// bytes.
class MailView : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir_ / "lf.eml", Message("\n"));
        WriteFile(dir_ / "crlf.eml", Message("\r\n"));
    }
    TempDir dir_;
};

// Six runs, two files by three --chunk values, must give one and the same text. kText has LF
// throughout, so the CR LF file must also come out with LF.
TEST_F(MailView, TextShowsEachPartInItsCharsetWithDecodedHeaders) {
    for (const char *file : {"lf.eml", "crlf.eml"})
        for (const char *chunk : {"0", "1", "4"}) {
            RunResult r = RunVstext({"text", "--chunk", chunk, dir_ / file});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, kText) << file << " --chunk " << chunk;
        }
}

TEST_F(MailView, RawHeadersKeepsTheLinesAsTheyStand) {
    RunResult r = RunVstext({"text", "--raw-headers", dir_ / "lf.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Cuts the output at the first "Date:", which leaves the From and Subject lines. The encoded
    // words must be untouched and the fold before " Betreff" kept.
    EXPECT_EQ(r.out.substr(0, r.out.find("Date:")),
              "From: =?iso-8859-1?q?Andr=E9?= Dupont <andre@example.fr>\n"
              "Subject: =?utf-8?b?R3LDvMOfZSBhdXMgS8O2bG4s?= ein langer\n"
              " Betreff\n");
    // The option reaches the header lines inside the parts too: the folded Content-Disposition
    // line stays on two lines, where kText has it joined into one.
    EXPECT_NE(r.out.find("Content-Disposition: attachment;\n filename*=utf-8''Tabelle%20%C3%BCber.csv\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\nПривет мир\n"), std::string::npos) << "the bodies are still read in their sets";
}

TEST_F(MailView, InfoNamesTheSetOfEachTextPartAndEveryAttachment) {
    RunResult r = RunVstext({"info", dir_ / "lf.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Built again to look up offsets in it. The line end must match lf.eml, as CR LF would shift
    // each offset by one byte for each line before it.
    const std::string mail = Message("\n");
    // The comparison begins at "from:" and runs to the end of the output, so the lines before that
    // are not checked here. The attachment sizes are of decoded bytes: "a;b=c", a line end and
    // "1;2" make 5 + 1 + 3 = 9, though the quoted-printable body takes 11 bytes in the file. The
    // offsets point at the first byte of each body.
    EXPECT_EQ(r.out.substr(r.out.find("from:")),
              "from:           André Dupont <andre@example.fr>\n"
              "subject:        Grüße aus Köln, ein langer Betreff\n"
              "date:           Tue, 2 Jan 2024 09:00:00 +0100\n"
              "text parts:     3\n"
              "  1  text/plain  read as UTF-8 (declared utf-8)  quoted-printable\n"
              "  2  text/plain  read as windows-1251 (declared windows-1251)  8bit\n"
              "  3  text/plain  read as KOI8-R (declared koi8-r)  base64\n"
              "attachments:    2\n"
              "  1  Tabelle über.csv  quoted-printable  9 bytes, body at byte " +
                  std::to_string(mail.find("a;b=3Dc")) + "\n"
              "  2  notes.txt  7bit  22 bytes, body at byte " + std::to_string(mail.find("first line")) + "\n");
}

TEST_F(MailView, AttachmentsInTheirLinesAreWrittenWithTheFilesLineEnds) {
    struct Case {
        const char *file, *nl;
    };
    for (const Case &c : {Case{"lf.eml", "\n"}, Case{"crlf.eml", "\r\n"}}) {
        // The files get separate output folders, so the same two attachment names can be expected
        // from both runs.
        std::string out = dir_ / (std::string("out-") + c.file);
        RunResult r = RunVstext({"attachments", "-o", out, dir_ / c.file});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, out + "/Tabelle über.csv\n" + out + "/notes.txt\n");
        // Decoding the quoted-printable lines must keep the file's own line end between them.
        // There is none after "1;2", because the line end before "--b1" belongs to the delimiter
        // and not to the attachment.
        EXPECT_EQ(ReadFile(out + "/Tabelle über.csv"), std::string("a;b=c") + c.nl + "1;2");
        EXPECT_EQ(ReadFile(out + "/notes.txt"), std::string("first line") + c.nl + "second line");
    }
}

TEST(MimeEntity, AFileBeginningWithAMultipartHeaderIsReadAsMail) {
    TempDir dir;
    std::string data = SampleBytes(300, 5);
    WriteFile(dir / "part.mime",
              "Content-Type: multipart/mixed; boundary=\"zz\"\n\n--zz\nContent-Type: text/plain; charset=iso-8859-2\n"
              "Content-Transfer-Encoding: quoted-printable\n\nP=F8=EDli=B9 =BElu=BBou=E8k=FD\n--zz\n"
              "Content-Type: application/octet-stream; name=\"data.bin\"\nContent-Transfer-Encoding: base64\n\n" +
                  Base64Lines(data) + "--zz--\n");
    RunResult info = RunVstext({"info", dir / "part.mime"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // Content-Type alone is the reason given for the type, as the file has neither From nor
    // MIME-Version.
    EXPECT_NE(info.out.find("type:           1132 Text Mail (auto: mail header block (Content-Type:))\n"),
              std::string::npos)
        << info.out;
    RunResult text = RunVstext({"text", dir / "part.mime"});
    // The set declared by the part decides the result: in ISO-8859-2 the bytes F8, ED and B9 are
    // ř, í and š, while windows-1252 would turn F8 into ø and B9 into ¹. The line feeds on both
    // sides of the pattern make sure that the whole line matches.
    EXPECT_NE(text.out.find("\nPříliš žluťoučký\n"), std::string::npos) << text.out;
    RunResult files = RunVstext({"attachments", "-o", dir / "out", dir / "part.mime"});
    ASSERT_EQ(files.exitCode, 0) << files.err;
    EXPECT_EQ(ReadFile(dir / "out/data.bin"), data);
}

// Three messages, the second with an escaped ">From " body line and a
// uuencoded file, the third with the same attachment name as the first.
std::string Mailbox() {
    std::string box;
    box += "From ann@example.org Mon Jan  1 10:00:00 2024\n";
    // In the Q encoding an underscore stands for a space, so the subject decodes to "first über".
    box += "From: Ann <ann@example.org>\nSubject: =?utf-8?q?first_=C3=BCber?=\nDate: Mon, 1 Jan 2024\n";
    // The body ends with its own line feed, and the empty line after it separates the messages.
    // The tests count 9 bytes for "file one" and its line feed, without that empty line.
    box += "Content-Type: text/plain; name=\"a.txt\"\n\nfile one\n\n";
    box += "From bob@example.org Tue Jan  2 10:00:00 2024\n";
    // The ">" keeps this body line from looking like a separator. It stays in the text output and
    // is not stripped.
    box += "From: Bob <bob@example.org>\nSubject: second\n\n>From the start of a line\n";
    box += UuencodeBlock("uu data\n", "b.bin") + "\n";
    box += "From cy@example.org Wed Jan  3 10:00:00 2024\n";
    box += "From: Cy <cy@example.org>\nSubject: third\nContent-Type: text/plain; name=\"a.txt\"\n\nfile three\n";
    return box;
}

TEST(Mailbox, EachMessageHasItsOwnFieldsAndAttachments) {
    TempDir dir;
    std::string box = Mailbox();
    WriteFile(dir / "box", box);
    RunResult r = RunVstext({"info", "--json", dir / "box"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The separators are found by their lower-case addresses; the header lines cannot match, as
    // they have a colon after "From".
    size_t second = box.find("From bob"), third = box.find("From cy");
    // A text part with a name but no disposition is shown, and is an attachment too.
    const std::string kPlain = "{\"index\":1,\"contentType\":\"text/plain\",\"declaredCharset\":\"\","
                               "\"readWith\":\"windows-1252\",\"encoding\":\"7bit\"}";
    // The fields of a message from Name <name@example.org> with its header fields.
    auto fields = [](const std::string &name, const std::string &headers) {
        std::string address = "{\"name\":\"" + name + "\",\"address\":\"" + std::string(1, static_cast<char>(name[0] + 32)) +
                              name.substr(1) + "@example.org\"}";
        // dateIso is null for all three messages: the second and third have no Date line, and the
        // first has "Mon, 1 Jan 2024" with no time or zone.
        return ",\"dateIso\":null,\"addresses\":{\"from\":[" + address +
               "],\"sender\":[],\"replyTo\":[],\"to\":[],\"cc\":[],\"bcc\":[]},\"messageId\":null,\"inReplyTo\":[],"
               "\"references\":[],\"headers\":[" + headers + "]";
    };
    std::string uuPosition = std::to_string(box.find("begin 644") - box.find('\n', second) - 1);
    // Compares all that follows the start of the message list, so an extra field or a changed
    // order fails the test. The uuencoded file has position and flags besides offset and size; the
    // two a.txt parts, which are not encoded blocks, have offset and size alone. The attachment
    // index starts again at 1 in each message.
    EXPECT_EQ(r.out.substr(r.out.find(",\"messages\":")),
              ",\"messages\":["
              "{\"number\":1,\"offset\":0,\"from\":\"Ann <ann@example.org>\",\"subject\":\"first über\","
              "\"date\":\"Mon, 1 Jan 2024\"" +
                  fields("Ann", "[\"From\",\"Ann <ann@example.org>\"],[\"Subject\",\"first über\"],"
                                "[\"Date\",\"Mon, 1 Jan 2024\"],[\"Content-Type\",\"text/plain; name=\\\"a.txt\\\"\"]") +
                  ",\"textParts\":[" + kPlain + "],\"attachments\":[{\"index\":1,\"name\":\"a.txt\","
              "\"encoding\":\"7bit\",\"contentType\":\"text/plain\",\"contentId\":null,\"disposition\":null,\"offset\":" + std::to_string(box.find("file one")) +
                  ",\"size\":9}]},"
              "{\"number\":2,\"offset\":" + std::to_string(second) +
                  ",\"from\":\"Bob <bob@example.org>\",\"subject\":\"second\",\"date\":null" +
                  fields("Bob", "[\"From\",\"Bob <bob@example.org>\"],[\"Subject\",\"second\"]") +
                  ",\"textParts\":[" + kPlain + "],\"attachments\":[{\"index\":1,"
                  "\"name\":\"b.bin\",\"encoding\":\"uuencode\",\"contentType\":\"\",\"contentId\":null,\"disposition\":null,\"position\":" +
                  uuPosition + ",\"flags\":2,\"offset\":" + std::to_string(box.find("begin 644")) + ",\"size\":8}]},"
                  "{\"number\":3,\"offset\":" + std::to_string(third) +
                  ",\"from\":\"Cy <cy@example.org>\",\"subject\":\"third\",\"date\":null" +
                  fields("Cy", "[\"From\",\"Cy <cy@example.org>\"],[\"Subject\",\"third\"],"
                               "[\"Content-Type\",\"text/plain; name=\\\"a.txt\\\"\"]") +
                  ",\"textParts\":[" + kPlain +
                  "],\"attachments\":[{\"index\":1,\"name\":\"a.txt\",\"encoding\":\"7bit\","
                  "\"contentType\":\"text/plain\",\"contentId\":null,\"disposition\":null,\"offset\":" + std::to_string(box.find("file three")) +
                  ",\"size\":11}]}]}\n");

    RunResult files = RunVstext({"attachments", "-o", dir / "out", dir / "box"});
    ASSERT_EQ(files.exitCode, 0) << files.err;
    // The files are listed in the order of the messages. The second a.txt must not overwrite the
    // first, so it gets "-2" before its extension.
    EXPECT_EQ(files.out, (dir / "out") + "/a.txt\n" + (dir / "out") + "/b.bin\n" + (dir / "out") + "/a-2.txt\n");
    // The line feed of the body line is part of the file and the empty line before the next
    // separator is not. This differs from a part in a multipart message, where the line end before
    // the delimiter is left out.
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), "file one\n");
    EXPECT_EQ(ReadFile(dir / "out/b.bin"), "uu data\n");
    EXPECT_EQ(ReadFile(dir / "out/a-2.txt"), "file three\n");
}

TEST(Mailbox, TextShowsTheMessagesInOrderWithTheirSeparators) {
    TempDir dir;
    WriteFile(dir / "box", Mailbox());
    RunResult r = RunVstext({"text", dir / "box"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The empty line before a "From " separator is gone from the text, so each separator directly
    // follows the last line of the message before it. The separator lines themselves are shown as
    // they stand.
    EXPECT_EQ(r.out,
              "From ann@example.org Mon Jan  1 10:00:00 2024\n"
              "From: Ann <ann@example.org>\nSubject: first über\nDate: Mon, 1 Jan 2024\n"
              "Content-Type: text/plain; name=\"a.txt\"\n\nfile one\n"
              "From bob@example.org Tue Jan  2 10:00:00 2024\n"
              "From: Bob <bob@example.org>\nSubject: second\n\n>From the start of a line\n[attachment: b.bin]\n"
              "From cy@example.org Wed Jan  3 10:00:00 2024\n"
              "From: Cy <cy@example.org>\nSubject: third\nContent-Type: text/plain; name=\"a.txt\"\n\n"
              "file three\n");
}

}  // namespace
}  // namespace vs_text::cli_test

namespace vs_text::cli_test {
namespace {

// Bytes the stream cannot show (NUL, a lone CR, a CR LF inside LF text) come
// out as the file holds them; the line end before the delimiter is the
// delimiter's; a delimiter-like line with more after it is body.
TEST(UnencodedAttachments, AreWrittenAsTheFileHoldsThem) {
    TempDir dir;
    static const char kBinary[] = "a\0b\rc\r\nd\n--bx not a delimiter\n\xff";
    // The length is passed because a string built from the pointer alone would end at the NUL and
    // hold just "a". The 1 taken off is the terminating NUL that sizeof counts and the data must
    // not contain.
    const std::string binary(kBinary, sizeof kBinary - 1);
    // The line feed put before "--bx" belongs to the delimiter, so z.bin must end with byte FF.
    // The second part has its delimiter right after the empty line that ends its header, which
    // makes its body empty. The closing delimiter has two spaces after it and must still count as
    // one.
    WriteFile(dir / "bin.eml",
              "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"bx\"\n\n--bx\n"
              "Content-Type: application/octet-stream; name=\"z.bin\"\nContent-Transfer-Encoding: binary\n\n" +
                  binary + "\n--bx\nContent-Type: text/plain; name=\"empty.txt\"\n\n--bx--  \n");
    // The same bytes as the body of a message that is not multipart: there is no boundary, so no
    // line can end the body and it runs to the end of the file, which has no final line end.
    WriteFile(dir / "single.eml", "From: a@example.org\nContent-Type: application/octet-stream; name=\"s.bin\"\n"
                                  "Content-Transfer-Encoding: 8bit\n\n" + binary);
    RunResult r = RunVstext({"attachments", "-o", dir / "out", dir / "bin.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The empty attachment must still be listed and written, as a file of no bytes.
    EXPECT_EQ(r.out, (dir / "out") + "/z.bin\n" + (dir / "out") + "/empty.txt\n");
    EXPECT_EQ(ReadFile(dir / "out/z.bin"), binary);
    EXPECT_EQ(ReadFile(dir / "out/empty.txt"), "");
    r = RunVstext({"attachments", "-o", dir / "out", dir / "single.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "out/s.bin"), binary) << "a part that runs to the end of the file keeps all of it";
}

}  // namespace
}  // namespace vs_text::cli_test

namespace vs_text::cli_test {
namespace {

// A text part whose disposition is inline or absent is shown where it
// stands, whatever its name (and in base64 too); one marked as an
// attachment is its marker line.  Every named one is still written.
TEST(InlineTextParts, AreShownWhereTheyStandAndWrittenWhenNamed) {
    TempDir dir;
    // The four parts cover the cases in turn: no name at all, a name with an inline disposition, a
    // name but no disposition in base64, and a name marked as an attachment. The last is the one
    // that the text replaces with a marker.
    WriteFile(dir / "m.eml",
              "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"i\"\n\n"
              "--i\nContent-Type: text/plain\n\nFirst.\n"
              "--i\nContent-Type: text/plain; charset=utf-8\nContent-Disposition: inline; filename=\"msg.txt\"\n"
              "Content-Transfer-Encoding: quoted-printable\n\nGr=C3=BC=C3=9Fe\n"
              "--i\nContent-Type: text/plain; name=\"b64.txt\"\nContent-Transfer-Encoding: base64\n\n" +
                  Base64Lines("decoded inline\n") +
                  "--i\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"kept.txt\"\n\nnot shown\n"
                  "--i--\n");
    RunResult text = RunVstext({"text", dir / "m.eml"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Starts at the first delimiter line, which leaves the mail's own header unchecked. The
    // delimiter after the base64 body is missing here too, so the header of the last part directly
    // follows "decoded inline".
    EXPECT_EQ(text.out.substr(text.out.find("--i\n")),
              "--i\nContent-Type: text/plain\n\nFirst.\n"
              "--i\nContent-Type: text/plain; charset=utf-8\nContent-Disposition: inline; filename=\"msg.txt\"\n"
              "Content-Transfer-Encoding: quoted-printable\n\nGrüße\n"
              "--i\nContent-Type: text/plain; name=\"b64.txt\"\nContent-Transfer-Encoding: base64\n\ndecoded inline\n"
              "Content-Type: text/plain\nContent-Disposition: attachment; filename=\"kept.txt\"\n\n"
              "[attachment: kept.txt]\n--i--\n");
    RunResult files = RunVstext({"attachments", "-o", dir / "out", dir / "m.eml"});
    ASSERT_EQ(files.exitCode, 0) << files.err;
    // Three files come from four parts: the first has no name and is shown but not written.
    EXPECT_EQ(files.out, (dir / "out") + "/msg.txt\n" + (dir / "out") + "/b64.txt\n" + (dir / "out") + "/kept.txt\n");
    // msg.txt and kept.txt have no final line end, since the one before the delimiter is not
    // theirs. b64.txt does have one, because it lies inside the encoded data.
    EXPECT_EQ(ReadFile(dir / "out/msg.txt"), "Grüße");
    EXPECT_EQ(ReadFile(dir / "out/b64.txt"), "decoded inline\n");
    EXPECT_EQ(ReadFile(dir / "out/kept.txt"), "not shown");
}

}  // namespace
}  // namespace vs_text::cli_test

namespace vs_text::cli_test {
namespace {

// What a file is is decided once: a mailbox of messages without headers is
// one for every command; prose that begins with "From " is none for any.
TEST(Mailbox, EveryCommandDecidesAlikeWhatTheFileIs) {
    TempDir dir;
    // Both messages have a separator line with an address and a date, then body text at once, with
    // no header field for a detector to go by.
    WriteFile(dir / "box", "From a@example.org Mon Jan  1 10:00:00 2024\nhello\n\n"
                           "From b@example.org Mon Jan  1 11:00:00 2024\nworld\n");
    // This line shares just the word "From" and the space with a separator line; it has neither
    // address nor date.
    WriteFile(dir / "prose", "From the start, this is prose.\nIt has no headers.\n");
    RunResult text = RunVstext({"text", dir / "box"});
    EXPECT_EQ(text.out, "From a@example.org Mon Jan  1 10:00:00 2024\nhello\n"
                        "From b@example.org Mon Jan  1 11:00:00 2024\nworld\n");
    RunResult info = RunVstext({"info", dir / "box"});
    EXPECT_NE(info.out.find("type:           1132 Text Mail (auto: a mailbox (its first line is a \"From \" separator line))\n"),
              std::string::npos) << info.out;
    EXPECT_NE(info.out.find("messages:       2\n"), std::string::npos) << info.out;
    RunResult extract = RunVstext({"extract", "--no-progress", dir / "box"});
    // One record is written per line, and line feeds inside a text are escaped in JSON, so
    // counting the raw line feeds counts the records: one for each message.
    EXPECT_EQ(std::count(extract.out.begin(), extract.out.end(), '\n'), 2) << extract.out;
    EXPECT_NE(extract.out.find("\"text\":\"world\\n\"}"), std::string::npos) << extract.out;

    RunResult prose = RunVstext({"info", dir / "prose"});
    EXPECT_NE(prose.out.find("type:           4005 ANSI 8 bit"), std::string::npos) << prose.out;
    // The absence of a "messages:" line matters as much as the type: prose must not be counted as
    // a mailbox of one message.
    EXPECT_EQ(prose.out.find("messages:"), std::string::npos) << prose.out;
    RunResult record = RunVstext({"extract", "--no-progress", dir / "prose"});
    // A file that is not a mailbox has its bare path as id. A message of a mailbox has "#" and its
    // offset added, as in "box#51" in the next test.
    EXPECT_NE(record.out.find("{\"id\":\"" + (dir / "prose") + "\",\"path\":"), std::string::npos) << record.out;
    EXPECT_NE(record.out.find("\"type\":{\"id\":4005,"), std::string::npos) << record.out;
}

// Messages of one line, without headers, before one with an attachment:
// every command splits the mailbox into the same three messages.
TEST(Mailbox, OfOneLineMessagesIsSplitAlikeByEveryCommand) {
    TempDir dir;
    WriteFile(dir / "box", "From a@example.org Mon Jan  1 10:00:00 2024\nhello\n\n"
                           "From b@example.org Mon Jan  1 11:00:00 2024\nworld\n\n"
                           "From c@example.org Mon Jan  1 12:00:00 2024\nMIME-Version: 1.0\n"
                           "Content-Type: application/octet-stream; name=\"a.bin\"\n"
                           "Content-Transfer-Encoding: base64\n\naGVsbG8K\n");
    // With the test's folder as working directory the file is simply "box", so whole outputs can
    // be compared with fixed strings that hold no temporary path.
    RunOptions here;
    here.workingDir = dir.path();
    RunResult text = RunVstext({"text", "box"}, here);
    EXPECT_EQ(text.out, "From a@example.org Mon Jan  1 10:00:00 2024\nhello\n"
                        "From b@example.org Mon Jan  1 11:00:00 2024\nworld\n"
                        "From c@example.org Mon Jan  1 12:00:00 2024\nMIME-Version: 1.0\n"
                        "Content-Type: application/octet-stream; name=\"a.bin\"\n"
                        "Content-Transfer-Encoding: base64\n[attachment: a.bin]\n");
    RunResult info = RunVstext({"info", "box"}, here);
    // The block of the third message is at 251: 102 for its start, 44 for the separator, then
    // header lines of 18, 53 and 34 bytes. That is the empty line before the base64 data, and the
    // size of 6 is that of the decoded "hello" with its line feed.
    EXPECT_EQ(info.out, "file:           box\n"
                        "type:           1132 Text Mail (auto: a mailbox (its first line is a \"From \" separator line))\n"
                        "character set:  windows-1252 (0x14E40000)\n"
                        "message 1 at byte 0\n"
                        "  text parts:     1\n    1  text/plain  read as windows-1252  7bit\n  attachments:    0\n"
                        "message 2 at byte 51\n"
                        "  text parts:     1\n    1  text/plain  read as windows-1252  7bit\n  attachments:    0\n"
                        "message 3 at byte 102\n"
                        "  attachments:    1\n    1  a.bin  base64  6 bytes, block at byte 251 (flags 0x01000006)\n"
                        "messages:       3\n");
    RunResult attachments = RunVstext({"attachments", "-o", "out", "box"}, here);
    EXPECT_EQ(attachments.exitCode, 0) << attachments.err;
    EXPECT_EQ(attachments.out, "out/a.bin\n");
    EXPECT_EQ(ReadFile(dir / "out/a.bin"), "hello\n");
    RunResult extract = RunVstext({"extract", "--no-progress", "box"}, here);
    // The three messages share these fields because none has a From, Subject or Date header. The
    // address and date in the separator line are not used in their place, so "from" and "date"
    // stay null.
    const std::string head = "\"type\":{\"id\":1132,\"name\":\"Text Mail\",\"reason\":\"auto: a message of a mailbox\"},"
                             "\"charSet\":{\"id\":350486528,\"name\":\"windows-1252\"},"
                             "\"from\":null,\"subject\":null,\"date\":null,\"dateIso\":null,"
                             "\"addresses\":{\"from\":[],\"sender\":[],\"replyTo\":[],\"to\":[],\"cc\":[],\"bcc\":[]},"
                             "\"messageId\":null,\"inReplyTo\":[],\"references\":[],";
    // An id is the file name, "#" and the offset of the separator line, while the range begins
    // after that line and its end is exclusive: 0 + 44 gives [44,50] for "hello" and its line
    // feed. The third range ends at 261, the end of the file. There "text" includes the header
    // lines and "body" does not. The attachment's record adds "!1" to its parent's id, has depth
    // 1, and its range [0,6] counts in its own decoded bytes, not in the mailbox.
    EXPECT_EQ(extract.out,
              "{\"id\":\"box#0\",\"path\":\"box\",\"depth\":0,\"range\":[44,50]," + head +
                  "\"headers\":[],\"attachments\":[],\"limit\":null,\"body\":\"hello\\n\",\"text\":\"hello\\n\"}\n"
                  "{\"id\":\"box#51\",\"path\":\"box\",\"depth\":0,\"range\":[95,101]," + head +
                  "\"headers\":[],\"attachments\":[],\"limit\":null,\"body\":\"world\\n\",\"text\":\"world\\n\"}\n"
                  "{\"id\":\"box#102\",\"path\":\"box\",\"depth\":0,\"range\":[146,261]," + head +
                  "\"headers\":[[\"MIME-Version\",\"1.0\"],[\"Content-Type\",\"application/octet-stream; name=\\\"a.bin\\\"\"],"
                  "[\"Content-Transfer-Encoding\",\"base64\"]],"
                  "\"attachments\":[{\"index\":1,\"name\":\"a.bin\",\"encoding\":\"base64\","
                  "\"contentType\":\"application/octet-stream\",\"contentId\":null,\"disposition\":null,\"size\":6,\"sha256\":"
                  "\"5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03\"}],\"limit\":null,"
                  "\"body\":\"[attachment: a.bin]\\n\","
                  "\"text\":\"MIME-Version: 1.0\\nContent-Type: application/octet-stream; name=\\\"a.bin\\\"\\n"
                  "Content-Transfer-Encoding: base64\\n[attachment: a.bin]\\n\"}\n"
                  // Its attachment holds text: a document of its own.
                  "{\"id\":\"box#102!1\",\"path\":\"box\",\"parent\":\"box#102\",\"name\":\"a.bin\",\"depth\":1,"
                  "\"range\":[0,6],\"type\":{\"id\":4005,\"name\":\"ANSI 8 bit\",\"reason\":\"auto: the most plausible of "
                  "3 readings: windows-1252, penalty 0.0000, language it; 7-bit text without escapes: the detectors were "
                  "not asked\"},\"charSet\":{\"id\":350486528,\"name\":\"windows-1252\"},"
                  "\"from\":null,\"subject\":null,\"date\":null,\"dateIso\":null,"
                  "\"addresses\":{\"from\":[],\"sender\":[],\"replyTo\":[],\"to\":[],\"cc\":[],\"bcc\":[]},"
                  "\"messageId\":null,\"inReplyTo\":[],\"references\":[],\"headers\":[],\"attachments\":[],"
                  "\"limit\":null,\"body\":null,\"text\":\"hello\\n\"}\n");
}

}  // namespace
}  // namespace vs_text::cli_test
