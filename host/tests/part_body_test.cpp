/*
 * part_body_test.cpp - a MIME part's body as the file holds it: where it
 * ends (the line end before a delimiter of any open boundary, however the
 * lines end and however much white space follows the boundary), and
 * quoted-printable decoded as binascii.a2b_qp decodes it (the expected
 * bytes are what Python 3.11's binascii.a2b_qp gives), whatever the pieces
 * the bytes come in.
 */
#include "vs_text/reading/part_body.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace hostkit_test {
namespace {

using vs_text::reading::FindBodyEnd;
using vs_text::reading::QuotedPrintableDecoder;

class StringSource final : public vs_text::hostkit::ByteSource {
public:
    explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
    ssize_t readAt(uint64_t offset, void *buffer, size_t count) const override {
        if (offset >= bytes_.size()) return 0;
        return static_cast<ssize_t>(bytes_.copy(static_cast<char *>(buffer), count, offset));
    }
    uint64_t size() const override { return bytes_.size(); }
    const std::string &name() const override { return name_; }

private:
    std::string bytes_;
    std::string name_ = "test";
};

struct EndCase {
    const char *label;
    std::string body;  // the body and what follows it
    std::vector<std::string> boundaries;
    std::string expected;  // the body
};

const EndCase kEndCases[] = {
    {"LF", "one\ntwo\n--b\nnext", {"b"}, "one\ntwo"},
    {"CRLF", "one\r\ntwo\r\n--b\r\nnext", {"b"}, "one\r\ntwo"},
    {"a lone CR ends a line", "one\rtwo\r--b\rnext", {"b"}, "one\rtwo"},
    {"CR CR LF: the delimiter owns only CR LF", "one\r\r\n--b\n", {"b"}, "one\r"},
    {"LF CR: the delimiter owns the CR", "one\n\r--b\n", {"b"}, "one\n"},
    {"the closing delimiter and transport padding", "x\n--b-- \t \nepilogue", {"b"}, "x"},
    {"the delimiter at the start: an empty body", "--b\nnext", {"b"}, ""},
    {"a blank line before the delimiter is body", "x\n\n--b\n", {"b"}, "x\n"},
    {"more than padding after the boundary is body", "x\n--bx\n--b more\n--b--x\ny", {"b"}, "x\n--bx\n--b more\n--b--x\ny"},
    {"a boundary not at a line start is body", "x --b\ny", {"b"}, "x --b\ny"},
    {"an outer boundary ends the part too", "x\n--outer--\n", {"inner", "outer"}, "x"},
    {"no delimiter: all but the last line end", "x\ny\r\n", {"b"}, "x\ny"},
    {"no delimiter after a lone CR", "x\ny\r", {"b"}, "x\ny"},
    {"no delimiter and no line end", "x\ny", {"b"}, "x\ny"},
    {"no boundaries (no multipart): all of it", "x\n--b\n", {}, "x\n--b\n"},
    {"the delimiter at the end without a line end", "x\n--b", {"b"}, "x"},
    {"NUL bytes and dashes are body", std::string("a\0-\n-\0\n--\n--b\n", 14), {"b"}, std::string("a\0-\n-\0\n--", 9)},
};

TEST(PartBody, EndsAtTheLineEndBeforeTheFirstDelimiter) {
    for (const EndCase &c : kEndCases) {
        const std::string before = "header\n\n";  // the body starts at an offset, not at 0
        StringSource source(before + c.body);
        uint64_t end = FindBodyEnd(source, before.size(), source.size(), c.boundaries);
        EXPECT_EQ(source.size() >= end ? (before + c.body).substr(before.size(), end - before.size()) : "<past the end>",
                  c.expected)
            << c.label;
    }
}

TEST(PartBody, PaddingLongerThanAnyReadIsStillPadding) {
    const std::string spaces(100000, ' ');
    StringSource padded("x\n--b" + spaces + "\nafter");
    EXPECT_EQ(FindBodyEnd(padded, 0, padded.size(), {"b"}), 1u);
    StringSource spoiled("x\n--b" + spaces + "y\nafter");
    EXPECT_EQ(FindBodyEnd(spoiled, 0, spoiled.size(), {"b"}), spoiled.size());
}

TEST(PartBody, ADelimiterAcrossTheReadPiecesIsFound) {
    // The scan reads 64 KiB at a time: put the line end and the delimiter
    // at each side of that cut.
    for (size_t at : {65534u, 65535u, 65536u, 65537u}) {
        std::string body(at, 'a');
        body += "\r\n--b\r\n";
        StringSource source(body);
        EXPECT_EQ(FindBodyEnd(source, 0, source.size(), {"b"}), at) << at;
    }
}

struct QpCase {
    std::string_view encoded, decoded;
};

// The decoded bytes are those of binascii.a2b_qp(encoded).
const QpCase kQpCases[] = {
    {"a=\nb", "ab"},
    {"a=\r\nb", "ab"},
    {"a=\rb\nc", "ac"},           // after "=\r", up to the next line feed
    {"a= \nb", "a= \nb"},         // white space before the line end: not a soft break
    {"=41=4a=4A", "AJJ"},
    {"=4", "=4"},                 // cut short at the end
    {"=", ""},
    {"a==b", "a=b"},
    {"==41", "=41"},
    {"=G1", "=G1"},
    {"a=4G", "a=4G"},
    {"=4=41", "=4A"},
    {"=a\n", "=a\n"},
    {"x =\n", "x "},
    {"tab\there \n", "tab\there \n"},  // tabs and trailing white space stay
    {"=0D=0A", "\r\n"},
    {"=\r\r\n", ""},
    {"=\n=\n", ""},
    {"caf=E9 cr=C3=A8me\r\n", "caf\xE9 cr\xC3\xA8me\r\n"},
    {"=\xE9x", "=\xE9x"},
};

std::string Decode(std::string_view encoded, size_t cut) {
    QuotedPrintableDecoder qp;
    std::string out(encoded.size() + 4, '\0');
    char *end = qp.put(encoded.substr(0, cut), out.data());
    end = qp.put(encoded.substr(cut), end);
    end = qp.finish(end);
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

TEST(QuotedPrintable, DecodesAsBinasciiWhereverThePiecesAreCut) {
    for (const QpCase &c : kQpCases)
        for (size_t cut = 0; cut <= c.encoded.size(); ++cut)
            EXPECT_EQ(Decode(c.encoded, cut), c.decoded) << "'" << c.encoded << "' cut at " << cut;
}

}  // namespace
}  // namespace hostkit_test
