/*
 * documents.cpp - the documents every whole-stream test runs over.
 */
#include "documents.h"

#include "encoders.h"

namespace vstest {

namespace {

// Builds the fixed list of host files that whole-stream tests run over, together with the bytes
// their encoded blocks must decode to. The helpers supply file bodies, Make combines them with
// output from the encoders, and Documents keeps the finished list for all callers. AddTo then puts
// a document and its part files into one folder, where they are found by name. Random data comes
// from fixed seeds, so the files are the same on every run.
std::string Utf16(const std::u16string &text, bool bigEndian) {
    std::string out;
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::string PlainText() {
    // The last std::string takes an explicit length of 12 because it holds zero bytes; built from
    // the bare literal it would end after "zero".
    return "first line\n\n\r\n\r\rtabs\tand\fform feeds\b\x7F\xE9\n" + std::string(1500, 'x') +
           "\n" + std::string(1022, 'y') + "\n" + std::string("zero\0bytes\0\n", 12) +
           "last line without end";
}

std::string QuotedPrintableMail() {
    // The text part ends in a soft line break ("ok=") directly before a boundary line, so the
    // boundary must still be seen there. The base64 line has 36 characters, 9 groups with one '=',
    // which gives 9 * 3 - 1 = 26 bytes: the alphabet that Make lists as the embedded block.
    return "From: someone@example.com\n"
           "Subject: parts\n"
           "Date: Mon, 1 Jan 2024\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed;\n"
           "\tboundary=\"XX\"\n"
           "\n"
           "This is the preamble.\n"
           "--XX\n"
           "Content-Type: text/plain\n"
           "Content-Transfer-Encoding: quoted-printable\n"
           "\n"
           "caf=E9 =3D ok=\n"
           "--XX\n"
           "Content-Type: application/pdf; name=\"report.pdf\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n"
           "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n"
           "--XX--\n"
           "epilogue\n";
}

// Uuencoded data that begins in mail07.txt and ends in mail08.txt.
Document SplitOverParts() {
    const std::string data = RandomBytes(9000, 7);
    const std::vector<std::string> lines = LengthCharLines(data, kUuAlphabet);
    // 9000 bytes make 200 lines of 45 plus the zero-length line, 201 in all, so half is 100. The
    // first file gets 4500 bytes and no "end"; the rest, with the zero-length line and "end", goes
    // to the second.
    const size_t half = lines.size() / 2;
    Document d{"UuencodeOverPartFiles", 1132, "mail07.txt", "", {}, {data}};
    d.bytes = "Subject: part 1\n\nbegin 644 big.bin\n" +
              JoinLines(std::vector<std::string>(lines.begin(), lines.begin() + half));
    d.parts.push_back({"mail08.txt", "Subject: part 2\n\n" +
                                         JoinLines(std::vector<std::string>(lines.begin() + half, lines.end())) +
                                         "end\n"});
    return d;
}

std::vector<Document> Make() {
    const std::u16string unicode =
        u"Hello\r\nW\u00F6rld\tx\u2028y\u2029" + std::u16string(2100, u'z') + u"\r\nend";
    // One buffer serves several documents. Those that encode only a prefix must list the same
    // prefix as embedded, or the comparison fails.
    const std::string data = RandomBytes(10000, 3);
    std::vector<Document> docs = {
        {"PlainAnsi8", 4005, "plain.txt", PlainText(), {}, {}},
        {"PlainAscii7", 4000, "plain7.txt", PlainText() + "caf\xE9\x1B$B\n", {}, {}},
        {"QuotedPrintableMail", 1132, "qp.eml", QuotedPrintableMail(), {}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}},
        {"Uuencode", 1132, "uu.eml", EncodedMail(Wrapping::Uuencode, data, "photo.jpg").text, {}, {data}},
        {"Xxencode7", 4022, "xx.txt", EncodedMail(Wrapping::Xxencode, data.substr(0, 3000), "a.xx", "\r\n").text,
         {}, {data.substr(0, 3000)}},
        {"OwnTable", 4005, "table.txt", EncodedMail(Wrapping::OwnTable, data.substr(0, 500), "t.bin").text, {},
         {data.substr(0, 500)}},
        {"Base64Part", 1132, "b64.eml", EncodedMail(Wrapping::Base64Boundary, data, "doc.pdf").text, {}, {data}},
        {"Base64Single", 1132, "single.eml",
         EncodedMail(Wrapping::Base64Single, data.substr(0, 5000), "s.zip", "\r\n", false).text, {},
         {data.substr(0, 5000)}},
        SplitOverParts(),
        {"ShiftJis", 4009, "sjis.txt",
         "\x82\xA0\x82\xA2\n" + std::string(1021, 'a') + "\x82\xA0\n\x93\xFA\x96\x7B\n", {}, {}},
        {"JapaneseEuc", 4014, "euc.txt", "\xB0\xA1\xDF\xA1\n" + std::string(1021, 'a') + "\xB0\xA1\nend\n", {}, {}},
        {"Utf16LittleEndian", 4003, "le.txt", "\xFF\xFE" + Utf16(unicode, false), {}, {}},
        {"Utf16BigEndian", 4003, "be.txt", Utf16(unicode, true), {}, {}},
        {"Utf8", 4025, "u8.txt",
         "\xEF\xBB\xBFh\xC3\xA9llo\nw\xE2\x82\xACrld\r\n\xF0\x9F\x98\x80\x80\xFE" + std::string(2100, 'u') +
             "\xE2\x80\xA8\xE2\x80\xA9\xC3",
         {}, {}},
        {"Ebcdic", 4026, "ebcdic.txt",
         "\xC8\x85\x93\x93\x96\x15\xE6\x96\x99\x93\x84\x0D\x25\x05x\x0C" + std::string(1100, '\xC1') +
             "\x15\xC5\x95\x84",
         {}, {}},
        {"GenericWithSignature", 1999, "generic.txt", std::string("\xFE\xFF\x00h\x00i\x00\r", 8), {}, {}},
    };
    return docs;
}

}  // namespace

void Document::AddTo(MemoryFolder &folder) const {
    folder.Add(name, bytes);
    for (const auto &[partName, partBytes] : parts) folder.Add(partName, partBytes);
}

void PrintTo(const Document &doc, std::ostream *os) { *os << doc.label; }

const std::vector<Document> &Documents() {
    // Built on the first call rather than at program start. Initialisation of a local static is
    // thread-safe, and the returned reference stays valid until the program exits.
    static const std::vector<Document> docs = Make();
    return docs;
}

}  // namespace vstest
