/*
 * mail_wild_test.cpp - mail as it comes from old archives, end to end: a
 * boundary on any line of a folded Content-Type, lines that only look like
 * MIME headers in the body of a mail without parts, uuencoded blocks inside
 * MIME text parts, and the decoding rules of RFC 2045 for quoted-printable
 * and base64.  Each case gives a mail, the exact text `vstext text` shows
 * and the exact files `vstext attachments` writes; beside each fault stand
 * the cases that must read as they always did.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// `files` must stand in the order ListFolder gives the names, because the test compares the two
// name lists as whole vectors. An empty `files` means the mail may write no attachment at all.
struct WildCase {
    const char *name;
    std::string mail;
    std::string text;  // what `vstext text` shows
    Files files;       // what `vstext attachments` writes, by name
};
// GoogleTest finds this overload through the namespace of WildCase and prints a failing parameter
// by its name. Without it the parameter would be dumped as raw bytes.
void PrintTo(const WildCase &c, std::ostream *os) { *os << c.name; }

// 42 bytes, as the two GIF images of the folded-boundary fixture.
const std::string kGifA = "GIF89a" + SampleBytes(36, 3);
// The second argument differs from that of kGifA, so an attachment written under the wrong name
// fails the byte comparison. At 42 bytes each image encodes to 56 base64 characters (42 / 3 * 4)
// with no '=' padding, so nothing but the delimiter line marks the end of the data.
const std::string kGifB = "GIF89a" + SampleBytes(36, 4);

// A message of two base64 GIF parts under the given Content-Type lines.
std::string TwoGifs(const std::string &contentType) {
    // `contentType` has to end with its own newline, since the "\n" after it is the blank line
    // that closes the header block. It also has to name the boundary as BB in some form, because
    // the delimiters below are fixed.
    return "From: ann@example.org\n"
           "Subject: pictures\n"
           "MIME-Version: 1.0\n" +
           contentType +
           "\n"
           "--BB\n"
           "Content-Type: image/gif; name=\"a.gif\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64Lines(kGifA) +
           "--BB\n"
           "Content-Type: image/gif; name=\"b.gif\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64Lines(kGifB) +
           "--BB--\n"
           "epilogue\n";
}

// What `text` shows of TwoGifs: each base64 part is its marker, and the
// delimiter after a block's data goes with the data.
std::string TwoGifsText(const std::string &contentTypeShown) {
    // The blank line between a part's headers and its data is gone too: the marker follows the
    // last header line directly. The epilogue after the closing delimiter stays.
    return "From: ann@example.org\n"
           "Subject: pictures\n"
           "MIME-Version: 1.0\n" +
           contentTypeShown +
           "\n"
           "--BB\n"
           "Content-Type: image/gif; name=\"a.gif\"\n"
           "Content-Transfer-Encoding: base64\n"
           "[attachment: a.gif]\n"
           "Content-Type: image/gif; name=\"b.gif\"\n"
           "Content-Transfer-Encoding: base64\n"
           "[attachment: b.gif]\n"
           "epilogue\n";
}

// Only the Content-Type lines vary between these cases; the two expected files are fixed.
// `contentType` and `shown` are separate because a folded field is shown unfolded.
WildCase Gifs(const char *name, const std::string &contentType, const std::string &shown) {
    return {name, TwoGifs(contentType), TwoGifsText(shown), {{"a.gif", kGifA}, {"b.gif", kGifB}}};
}

// Unfolding drops only the line break and keeps the space or tab that began the next line, so
// ";\n\tboundary" is shown as ";\tboundary". In the RFC 2231 case the sections *0 and *1, each
// "B", have to be joined to BB before the "--BB" lines match, while the text still shows both
// sections as they were written.
std::vector<WildCase> FoldedBoundaries() {
    return {
        Gifs("boundary on line 1", "Content-Type: multipart/mixed; boundary=\"BB\"\n",
             "Content-Type: multipart/mixed; boundary=\"BB\"\n"),
        Gifs("boundary on line 2", "Content-Type: multipart/mixed;\n\tboundary=\"BB\"\n",
             "Content-Type: multipart/mixed;\tboundary=\"BB\"\n"),
        Gifs("boundary on line 3", "Content-Type: multipart/mixed;\n\tfoo=\"bar\";\n\tboundary=\"BB\"\n",
             "Content-Type: multipart/mixed;\tfoo=\"bar\";\tboundary=\"BB\"\n"),
        Gifs("boundary on line 5, in capitals, unquoted",
             "Content-Type: multipart/mixed;\n a=1;\n b=2;\n c=3;\n BOUNDARY=BB\n",
             "Content-Type: multipart/mixed; a=1; b=2; c=3; BOUNDARY=BB\n"),
        Gifs("boundary before the type's other parameters",
             "Content-Type: multipart/mixed;\n boundary=BB;\n type=\"text/plain\";\n x=y\n",
             "Content-Type: multipart/mixed; boundary=BB; type=\"text/plain\"; x=y\n"),
        Gifs("boundary in RFC 2231 sections", "Content-Type: multipart/mixed;\n boundary*0=\"B\";\n boundary*1=\"B\"\n",
             "Content-Type: multipart/mixed; boundary*0=\"B\"; boundary*1=\"B\"\n"),
    };
}

// A person quoting a message and a pasted message: the quoted header lines
// are text of a body without parts.
std::vector<WildCase> BodiesWithoutParts() {
    // The quoted lines announce base64, but what follows is a plain sentence. If they were taken
    // for part headers, the sentence would be run through the base64 decoder instead of being
    // shown.
    const std::string quoted =
        "------=_NextPart_000\n"
        "Content-Type: text/plain; charset=\"iso-8859-1\"\n"
        "Content-Transfer-Encoding: base64\n"
        "\n"
        "Should this not go above?\n"
        "Ian\n";
    // "4=2E0" tells whether decoding took place: =2E is a full stop, so the line reads "4.0" when
    // quoted-printable was applied and keeps "4=2E0" when it was not.
    const std::string pasted =
        "Content-Type: text/plain\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "\n"
        "Version 4=2E0 is out.\n";
    // This ends after the Subject line, without the blank line that closes the headers. Each case
    // adds its remaining header fields and that blank line itself.
    const std::string head = "From: ian@example.org\nSubject: Re: layout\n";
    // In the quoted-printable mail the encoding comes from the mail's own header, so the pasted
    // lines are decoded as body text, yet they still open no part. In the last two cases QUJD is
    // base64 for "ABC". The rfc822 case expects two files from one mail: the inner attachment
    // decoded, and the held message with its base64 and closing delimiter untouched.
    return {
        {"quoted headers in a text/plain mail",
         head + "MIME-Version: 1.0\nContent-Type: text/plain\n\nYou wrote:\n" + quoted,
         head + "MIME-Version: 1.0\nContent-Type: text/plain\n\nYou wrote:\n" + quoted,
         {}},
        {"quoted headers in a mail without Content-Type", head + "\nYou wrote:\n" + quoted,
         head + "\nYou wrote:\n" + quoted, {}},
        {"a pasted message is not decoded", head + "\n" + pasted, head + "\n" + pasted, {}},
        {"a pasted message in a quoted-printable mail",
         head + "MIME-Version: 1.0\nContent-Transfer-Encoding: quoted-printable\n\n" + pasted,
         head + "MIME-Version: 1.0\nContent-Transfer-Encoding: quoted-printable\n\n" +
             "Content-Type: text/plain\n"
             "Content-Transfer-Encoding: quoted-printable\n"
             "\n"
             "Version 4.0 is out.\n",
         {}},
        // A message that is a multipart keeps its parts, and a forwarded
        // message its own.
        {"a multipart's parts are parts",
         head + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=BB\n\n--BB\n" +
             "Content-Type: application/octet-stream; name=\"x.bin\"\n"
             "Content-Transfer-Encoding: base64\n\nQUJD\n--BB--\n",
         head + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=BB\n\n--BB\n" +
             "Content-Type: application/octet-stream; name=\"x.bin\"\n"
             "Content-Transfer-Encoding: base64\n[attachment: x.bin]\n",
         {{"x.bin", "ABC"}}},
        {"a message/rfc822 mail holds a message with parts",
         head + "MIME-Version: 1.0\nContent-Type: message/rfc822\n\n" +
             "Subject: inner\nContent-Type: multipart/mixed; boundary=CC\n\n--CC\n"
             "Content-Type: application/octet-stream; name=\"in.bin\"\n"
             "Content-Transfer-Encoding: base64\n\nQUJD\n--CC--\n",
         head + "MIME-Version: 1.0\nContent-Type: message/rfc822\n\n" +
             "Subject: inner\nContent-Type: multipart/mixed; boundary=CC\n\n--CC\n"
             "Content-Type: application/octet-stream; name=\"in.bin\"\n"
             "Content-Transfer-Encoding: base64\n[attachment: in.bin]\n",
         // The message held is an attachment too, as its bytes stand.
         {{"in.bin", "ABC"},
          {"part-1.eml", "Subject: inner\nContent-Type: multipart/mixed; boundary=CC\n\n--CC\n"
                         "Content-Type: application/octet-stream; name=\"in.bin\"\n"
                         "Content-Transfer-Encoding: base64\n\nQUJD\n--CC--\n"}}},
    };
}

// The same data and the same block go into each case, so x.dat must come out identical whatever
// wraps it. In the text the whole block gives way to one marker line, while the lines around it
// stay.
std::vector<WildCase> UuencodedInParts() {
    const std::string data = SampleBytes(100, 5);
    const std::string block = UuencodeBlock(data, "x.dat");
    const std::string head = "From: ann@example.org\nMIME-Version: 1.0\n";
    // Quoted-printable as a mail program writes it: the uuencoded lines'
    // '=' become "=3D".
    std::string quotedBlock;
    // An '=' left bare could be read as an escape: "=41" in the block would turn into "A" and
    // change the data. Both arms of the conditional are std::string so that they share one type.
    for (char c : block) quotedBlock += c == '=' ? std::string("=3D") : std::string(1, c);
    // The quoted-printable case fixes an order: the transfer encoding has to be undone before the
    // block is looked for, or x.dat would be built from lines that still hold "=3D". Here the part
    // delimiters stay in the shown text, unlike those that follow a base64 attachment. The last
    // case ends with the block, so no text line follows the marker.
    return {
        {"in a text/plain mail", head + "Content-Type: text/plain\n\nHere:\n" + block + "bye\n",
         head + "Content-Type: text/plain\n\nHere:\n[attachment: x.dat]\nbye\n", {{"x.dat", data}}},
        {"in a text part of a multipart",
         head + "Content-Type: multipart/mixed; boundary=BB\n\n--BB\nContent-Type: text/plain\n\nHere:\n" +
             block + "bye\n--BB--\n",
         head + "Content-Type: multipart/mixed; boundary=BB\n\n--BB\nContent-Type: text/plain\n\nHere:\n"
                "[attachment: x.dat]\nbye\n--BB--\n",
         {{"x.dat", data}}},
        {"in a quoted-printable text part",
         head + "Content-Type: multipart/mixed; boundary=BB\n\n--BB\nContent-Type: text/plain\n"
                "Content-Transfer-Encoding: quoted-printable\n\nCaf=E9:\n" +
             quotedBlock + "bye\n--BB--\n",
         head + "Content-Type: multipart/mixed; boundary=BB\n\n--BB\nContent-Type: text/plain\n"
                "Content-Transfer-Encoding: quoted-printable\n\nCafé:\n[attachment: x.dat]\nbye\n--BB--\n",
         {{"x.dat", data}}},
        {"in a mail without MIME headers", "From: ann@example.org\n\nHere:\n" + block,
         "From: ann@example.org\n\nHere:\n[attachment: x.dat]\n", {{"x.dat", data}}},
    };
}

// The part is declared windows-1252, which matters for the last case: there the byte 80 is the
// euro sign, whereas in ISO-8859-1 it is a control code.
std::vector<WildCase> QuotedPrintable() {
    const std::string head =
        "From: ann@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=BB\n\n--BB\n"
        "Content-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: quoted-printable\n\n";
    // This equals `head`, because the headers of a text part are shown as they stand, with the
    // blank line after them. The decoding shows in the body alone.
    const std::string shownHead =
        "From: ann@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=BB\n\n--BB\n"
        "Content-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: quoted-printable\n\n";
    // "--Fast results" begins with two hyphens but is not the "--BB" delimiter, so the soft break
    // joins it to the line before. In the second case the next line is the delimiter, so the text
    // ends there and the delimiter keeps a line of its own. In the third, "=8" before a line end,
    // "=G1" and "==c" lack two hex digits after the '=' and stay, while =3D, =E9 and =80 on the
    // same line are decoded.
    return {
        {"a soft break before a line of hyphens joins it", head + "This is desirable=\n--Fast results\n--BB--\n",
         shownHead + "This is desirable--Fast results\n--BB--\n", {}},
        {"a soft break before the delimiter ends the text", head + "The end=\n--BB--\n",
         shownHead + "The end\n--BB--\n", {}},
        {"a malformed '=' stays", head + "codcategoria=8\na=G1 b==c =3D=E9=80\n--BB--\n",
         shownHead + "codcategoria=8\na=G1 b==c =é€\n--BB--\n", {}},
    };
}

std::vector<WildCase> Base64() {
    const std::string head = "From: ann@example.org\nMIME-Version: 1.0\n";
    // `lines` is the raw body and must end with its own newline. There is no multipart here, so
    // the data runs to the end of the mail and no delimiter can stop it.
    auto attachment = [&](const std::string &name, const std::string &lines) {
        return head + "Content-Type: application/octet-stream; name=\"" + name +
               "\"\nContent-Transfer-Encoding: base64\n\n" + lines;
    };
    // The expected text is the same for clean and damaged data: one marker and nothing of the
    // stray lines. What the decoder made of them can be seen only in the file bytes.
    auto shown = [&](const std::string &name) {
        return head + "Content-Type: application/octet-stream; name=\"" + name +
               "\"\nContent-Transfer-Encoding: base64\n[attachment: " + name + "]\n";
    };
    // Characters outside the base64 alphabet are skipped and do not end the data, so QUJD before
    // and after the hyphens gives "ABCABC". Without the '*', "PGh0bWw+Cg==" decodes as "<ht",
    // "ml>" and a newline. The footer case matters because '-' and '_' are digits in the URL-safe
    // alphabet: read that way, they would add bytes after "ABC". In the 4n+1 case the final Q
    // holds 6 bits, fewer than a byte needs.
    return {
        {"a line of hyphens after the data", attachment("a.bin", "QUJD\n--------\nQUJD\n"), shown("a.bin"),
         {{"a.bin", "ABCABC"}}},
        {"a stray character inside a group", attachment("p.html", "PGh0*bWw+Cg==\n"), shown("p.html"),
         {{"p.html", "<html>\n"}}},
        {"a list footer of hyphens and underscores",
         attachment("f.bin", "QUJD\n___________\n-- \n"), shown("f.bin"), {{"f.bin", "ABC"}}},
        // 4n+1 characters: the last one alone carries no byte.
        {"4n+1 characters", attachment("o.bin", "QUJDQ\n"), shown("o.bin"), {{"o.bin", "ABC"}}},
    };
}

// A delivery report: its status and the returned headers are text, not
// attachments; so is a disposition notification.
std::vector<WildCase> Reports() {
    // The status part has a blank line inside its body, between the fields about the server and
    // those about the recipient. That line must not end the part or open a new one.
    const std::string report =
        "From: MAILER-DAEMON@example.org\nSubject: Undelivered Mail\nMIME-Version: 1.0\n"
        "Content-Type: multipart/report; report-type=delivery-status; boundary=RR\n\n"
        "--RR\nContent-Type: text/plain\n\nYour message could not be delivered.\n"
        "--RR\nContent-Type: message/delivery-status\n\n"
        "Reporting-MTA: dns; mx.example.org\n\nFinal-Recipient: rfc822; bob@example.net\nAction: failed\n"
        "Status: 5.1.1\n"
        "--RR\nContent-Type: text/rfc822-headers\n\nFrom: ann@example.org\nSubject: hello\n"
        "--RR--\n";
    const std::string notification =
        "From: bob@example.net\nSubject: Read: hello\nMIME-Version: 1.0\n"
        "Content-Type: multipart/report; report-type=disposition-notification; boundary=RR\n\n"
        "--RR\nContent-Type: message/disposition-notification\n\n"
        "Final-Recipient: rfc822; bob@example.net\nDisposition: manual-action/MDN-sent-manually; displayed\n"
        "--RR--\n";
    // Mail and expected text are the same string, so delimiters, part headers and blank lines all
    // have to come through unchanged, and no file may be written.
    return {
        {"a delivery report", report, report, {}},
        {"a disposition notification", notification, notification, {}},
    };
}

// A part whose charset no one knows is read in the set detection finds;
// a label mail programs write beside the registered ones is known.
std::vector<WildCase> Charsets() {
    // These bytes are EUC-KR and decode to `koreanText` below. When editing, mind that a hex
    // escape takes in each hex digit that follows it: a letter a to f or a digit right after an
    // escape would become part of it.
    const std::string korean =
        "\xc7\xd1\xb1\xb9\xbe\xee \xc0\xfc\xc0\xda \xbf\xec\xc6\xed \xba\xbb\xb9\xae\xc0\xd4\xb4\xcf"
        "\xb4\xd9. \xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4, \xb9\xdd\xb0\xa9\xbd\xc0\xb4\xcf\xb4\xd9.\n";
    const std::string koreanText = "한국어 전자 우편 본문입니다. 안녕하세요, 반갑습니다.\n";
    auto mail = [](const std::string &charset, const std::string &encoding, const std::string &body) {
        return "From: ann@example.org\nMIME-Version: 1.0\nContent-Type: text/plain; charset=\"" + charset +
               "\"\nContent-Transfer-Encoding: " + encoding + "\n\n" + body;
    };
    // Calling `mail` with an empty body gives just the header block and its blank line, so the
    // label is expected in the text exactly as it was sent, even when it is unknown.
    auto shown = [&](const std::string &charset, const std::string &encoding, const std::string &text) {
        return mail(charset, encoding, "") + text;
    };
    // In the base64 case the transfer encoding must be undone first, as detection can only work on
    // the decoded bytes. Since the part is text, its body is shown in place of a marker and no
    // file is written. In the last case the known name euc-kr has to be found inside the longer
    // label.
    return {
        {"an unknown label is read by detection", mail("x-windows-korean", "8bit", korean),
         shown("x-windows-korean", "8bit", koreanText), {}},
        {"so is an unknown label's base64 body",
         mail("x-sjis-win", "base64", "k/qWe4zqgsyDgYFbg4uCxYK3gUKC5oLrgrWCrYKoiuiCooK1gtyCt4FCCg==\n"),
         "From: ann@example.org\nMIME-Version: 1.0\nContent-Type: text/plain; charset=\"x-sjis-win\"\n"
         "Content-Transfer-Encoding: base64\n\n日本語のメールです。よろしくお願いします。\n",
         {}},
        {"a label with garbage around it", mail("_euc-kr$ESC", "8bit", korean), shown("_euc-kr$ESC", "8bit", koreanText),
         {}},
    };
}

// Structures that go wrong as Python's email package reads them: a
// multipart that delimits no part of its own is one leaf, an attachment of
// its body; an external body's headers are a header block.
std::vector<WildCase> Structures() {
    const std::string head = "From: ann@example.org\nMIME-Version: 1.0\n";
    // The first boundary ends in an underscore that the line "--BOUNDARY" lacks, so no delimiter
    // matches. The body then appears twice: as text before an unnamed marker, and as the file
    // part-1. In the second case part-1.eml has no final newline, because the line break before
    // "--AAA--" belongs to the delimiter. The part holding "Stuff" is text and takes no number, so
    // the empty inner multipart is part-2. An empty body still makes a file, as the headers-only
    // case shows.
    return {
        {"a multipart whose boundary never comes",
         head + "Content-Type: multipart/mixed; boundary=\"BOUNDARY_\"\n\n--BOUNDARY\nHi there,\n\nthe fish.\n",
         head + "Content-Type: multipart/mixed; boundary=\"BOUNDARY_\"\n\n--BOUNDARY\nHi there,\n\nthe fish.\n"
                "[attachment]\n",
         {{"part-1", "--BOUNDARY\nHi there,\n\nthe fish.\n"}}},
        {"a multipart with only its closing delimiter",
         head + "Content-Type: multipart/mixed; boundary=AAA\n\n--AAA\n\nStuff\n--AAA\n"
                "Content-Type: message/rfc822\n\nFrom: b@example.org\nContent-Type: multipart/mixed; boundary=BBB\n\n"
                "--BBB--\n--AAA--\n",
         head + "Content-Type: multipart/mixed; boundary=AAA\n\n--AAA\n\nStuff\n--AAA\n"
                "Content-Type: message/rfc822\n\nFrom: b@example.org\nContent-Type: multipart/mixed; boundary=BBB\n\n"
                "--BBB--\n[attachment]\n--AAA--\n",
         {{"part-1.eml", "From: b@example.org\nContent-Type: multipart/mixed; boundary=BBB\n\n--BBB--"}, {"part-2", ""}}},
        {"a multipart of headers only", head + "Content-Type: multipart/mixed; boundary=CCC\n",
         head + "Content-Type: multipart/mixed; boundary=CCC\n[attachment]\n", {{"part-1", ""}}},
        {"an external body's headers",
         head + "Content-Type: multipart/mixed; boundary=XX\n\n--XX\n"
                "Content-Type: message/external-body; access-type=mail-server; name=\"d.txt\"\n\n"
                "Content-Type: text/plain\n\nFILE /drafts/d.txt\n--XX--\n",
         head + "Content-Type: multipart/mixed; boundary=XX\n\n--XX\n"
                "Content-Type: message/external-body; access-type=mail-server; name=\"d.txt\"\n\n"
                "Content-Type: text/plain\n\nFILE /drafts/d.txt\n--XX--\n",
         {}},
    };
}

// The text parts info lists for parts that go wrong: no part between two
// delimiters, a header block whose first line is folded, one the input ends.
TEST(MailFromTheWild, TextPartsAsPythonCountsThem) {
    // Each expected list ends with a space because the loop below adds one after every type. In
    // the last case neither part has a Content-Type, so both count as text/plain, including the
    // one that begins after the final delimiter and has no content. In the folded case the leading
    // space has no line to continue, yet the fields after it must still be read, or the boundary
    // would be lost.
    const struct {
        const char *name;
        std::string mail;
        std::string textParts;  // their types in info --json, in order
    } cases[] = {
        {"delimiters in a row",
         "Content-Type: multipart/mixed; boundary=AB\n\n--AB\nContent-Type: text/x-one\n\nBlah\n--AB\n--AB\n"
         "Content-Type: text/x-two\n\nBlah\n--AB\n--AB\n--AB--\n",
         "text/x-one text/x-two "},
        {"a folded first line",
         " From: ann@example.org\nSubject: s\nContent-Type: multipart/alternative; boundary=E\n\n--E\n"
         "Content-Type: text/plain\n\nA text section\n--E\nContent-Type: text/html\n\n<p>An HTML section\n--E--\n",
         "text/plain text/html "},
        {"a part the input ends after its delimiter",
         "Content-Type: multipart/mixed; boundary=AB\n\n--AB\n\nfirst\n--AB\n", "text/plain text/plain "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "m.eml", c.mail);
        RunResult info = RunVstext({"info", "--type", "1132", "--json", dir / "m.eml"});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        // The search is limited to the text between the two keys, so that content types listed for
        // attachments are not counted. This relies on info writing "attachments" directly after
        // the textParts array.
        const size_t from = info.out.find("\"textParts\":[");
        const std::string list = info.out.substr(from, info.out.find("],\"attachments\"") - from);
        const std::string key = "\"contentType\":\"";
        std::string types;
        // `at` first points at a key, then moves past it to the value, which runs to the next
        // quote. For "text/html" that is 9 characters. The next search starts from the value just
        // read, and the loop ends when find returns npos, so an empty array leaves `types` empty.
        for (size_t at = 0; (at = list.find(key, at)) != std::string::npos;) {
            at += key.size();
            types += list.substr(at, list.find('"', at) - at) + " ";
        }
        EXPECT_EQ(types, c.textParts) << info.out;
    }
}

// The plain TESTs in this file use the same suite name without clashing: the parameterised ones
// run under a prefixed name such as FoldedBoundary/MailFromTheWild. A filter of *MailFromTheWild*
// selects both kinds.
class MailFromTheWild : public testing::TestWithParam<WildCase> {};

// The mail is written once and read by two separate runs, one for the text and one for the files.
// The checks on the first are EXPECTs, so a wrong text does not hide what happened to the
// attachments.
TEST_P(MailFromTheWild, TextAndAttachments) {
    const WildCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "message.eml", c.mail);
    RunResult text = RunVstext({"text", dir / "message.eml"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, c.text);

    RunResult written = RunVstext({"attachments", "-o", dir / "out", dir / "message.eml"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    std::vector<std::string> names;
    for (const auto &file : c.files) names.push_back(file.first);
    // A missing output folder counts as an empty list, so a case without attachments passes
    // whether or not the folder is created. This is an ASSERT because the loop after it reads
    // files by name and makes sense only once the names agree.
    ASSERT_EQ(Exists(dir / "out") ? ListFolder(dir / "out") : std::vector<std::string>{}, names);
    for (const auto &[name, bytes] : c.files) EXPECT_EQ(ReadFile(dir / ("out/" + name)), bytes) << name;
}

// GoogleTest accepts only letters, digits and underscores in these names, so "4n+1 characters"
// becomes "4n_1_characters". The results must differ within a group: two case names that vary only
// in punctuation or spaces would collide.
std::string CaseName(const testing::TestParamInfo<WildCase> &info) {
    std::string name;
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can hold for bytes above 7F.
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// The first argument prefixes the test names, giving for instance
// FoldedBoundary/MailFromTheWild.TextAndAttachments/boundary_on_line_1. A new function of cases
// runs only once it has a line of its own here, with a prefix not used before.
INSTANTIATE_TEST_SUITE_P(FoldedBoundary, MailFromTheWild, testing::ValuesIn(FoldedBoundaries()), CaseName);
INSTANTIATE_TEST_SUITE_P(BodyWithoutParts, MailFromTheWild, testing::ValuesIn(BodiesWithoutParts()), CaseName);
INSTANTIATE_TEST_SUITE_P(UuencodedInPart, MailFromTheWild, testing::ValuesIn(UuencodedInParts()), CaseName);
INSTANTIATE_TEST_SUITE_P(QuotedPrintable, MailFromTheWild, testing::ValuesIn(QuotedPrintable()), CaseName);
INSTANTIATE_TEST_SUITE_P(Base64, MailFromTheWild, testing::ValuesIn(Base64()), CaseName);
INSTANTIATE_TEST_SUITE_P(Report, MailFromTheWild, testing::ValuesIn(Reports()), CaseName);
INSTANTIATE_TEST_SUITE_P(Charset, MailFromTheWild, testing::ValuesIn(Charsets()), CaseName);
INSTANTIATE_TEST_SUITE_P(Structure, MailFromTheWild, testing::ValuesIn(Structures()), CaseName);

// 8-bit bytes in header fields: UTF-8 when they are valid UTF-8, else the
// message's own charset (its Content-Type's, else its first text part's),
// else the set detection finds; the text and info's From agree.
TEST(MailFromTheWild, EightBitHeaderBytes) {
    const std::string name = "\xb1\xb3\xc0\xb0\xc6\xc0";  // 교육팀 in EUC-KR
    const std::string subject = "\xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4 \xb9\xdd\xb0\xa9\xbd\xc0\xb4\xcf\xb4\xd9";
    const std::string body = "\xba\xbb\xb9\xae\xc0\xd4\xb4\xcf\xb4\xd9. \xc7\xd1\xb1\xb9\xbe\xee.\n";
    // The 8-bit fields come first, before any Content-Type line, so their charset is not yet known
    // when they are reached in reading order.
    const std::string head = "From: " + name + " <a@example.kr>\nSubject: " + subject + "\n";
    const std::string shownHead = "From: 교육팀 <a@example.kr>\nSubject: 안녕하세요 반갑습니다\n";
    // In the multipart case the top Content-Type has no charset, so the one for the fields has to
    // come from the part below it. In "Ren\xe9 " the byte E9 would need two continuation bytes to
    // be UTF-8, but a space follows, so another set must be used. C3 A9 is valid UTF-8 for é; read
    // by the declared iso-8859-1 it would come out as two characters.
    const struct {
        const char *name;
        std::string mail, from, text;
    } cases[] = {
        {"the message's charset, given after the fields",
         head + "MIME-Version: 1.0\nContent-Type: text/plain; charset=ks_c_5601-1987\n\n" + body,
         "교육팀 <a@example.kr>",
         shownHead + "MIME-Version: 1.0\nContent-Type: text/plain; charset=ks_c_5601-1987\n\n본문입니다. 한국어.\n"},
        {"the first text part's charset",
         head + "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=BB\n\n--BB\n"
                "Content-Type: text/plain; charset=euc-kr\n\n" + body + "--BB--\n",
         "교육팀 <a@example.kr>",
         shownHead + "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=BB\n\n--BB\n"
                     "Content-Type: text/plain; charset=euc-kr\n\n본문입니다. 한국어.\n--BB--\n"},
        {"no charset: detection, for the body too", head + "\n" + body, "교육팀 <a@example.kr>",
         shownHead + "\n본문입니다. 한국어.\n"},
        {"Western bytes", "From: Ren\xe9 <r@example.fr>\n\nhello\n", "René <r@example.fr>",
         "From: René <r@example.fr>\n\nhello\n"},
        {"UTF-8 whatever the charset says",
         "From: Ren\xc3\xa9 <r@example.fr>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-1\n\nhi\n",
         "René <r@example.fr>",
         "From: René <r@example.fr>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-1\n\nhi\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "m.eml", c.mail);
        RunResult text = RunVstext({"text", dir / "m.eml"});
        EXPECT_EQ(text.out, c.text);
        RunResult info = RunVstext({"info", "--json", dir / "m.eml"});
        EXPECT_NE(info.out.find("\"from\":\"" + c.from + "\""), std::string::npos) << info.out;
    }
}

// A plain text file keeps finding the MIME block in it: only mail has
// bodies without parts.
TEST(MailFromTheWild, PlainTextFileFindsItsMimeBlock) {
    TempDir dir;
    // The header block starts after a line of prose and a blank line, so it is not at the top of
    // the file. In a mail the same lines would be body text, as the pasted-message cases expect.
    WriteFile(dir / "notes.txt",
              "Notes\n\nMIME-Version: 1.0\nContent-Type: application/octet-stream; name=\"n.bin\"\n"
              "Content-Transfer-Encoding: base64\n\nQUJD\n");
    RunResult text = RunVstext({"text", "--type", "4005", dir / "notes.txt"});
    EXPECT_EQ(text.out,
              "Notes\n\nMIME-Version: 1.0\nContent-Type: application/octet-stream; name=\"n.bin\"\n"
              "Content-Transfer-Encoding: base64\n[attachment: n.bin]\n");
    // The same --type goes to both commands, so the marker in the text and the file written come
    // from the same reading of notes.txt.
    RunResult written = RunVstext({"attachments", "--type", "4005", "-o", dir / "out", dir / "notes.txt"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // The folder is listed without asking first whether it exists, since this case must write
    // exactly one file.
    EXPECT_EQ(ListFolder(dir / "out"), std::vector<std::string>{"n.bin"});
    EXPECT_EQ(ReadFile(dir / "out/n.bin"), "ABC");
}

}  // namespace
}  // namespace vs_text::cli_test
