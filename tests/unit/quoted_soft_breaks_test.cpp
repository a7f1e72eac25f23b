// Quoted-printable soft line breaks: a line that ends in '=' goes on in the
// next line, so its break is a cut (11), not a line end, and a character
// whose bytes the break separates arrives whole once the host joins the
// pieces.  Before a delimiter the text ends, and outside a quoted-printable
// body a final '=' is only a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"

namespace {

using vstest::Session;

const std::string kHead =
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=XX\n"
    "\n"
    "--XX\n";
const std::string kHeadShown =
    "\"MIME-Version: 1.0\" B1 \"Content-Type: multipart/mixed; boundary=XX\" B1 B1 "
    "\"--XX\" B1 ";

struct SoftCase {
    const char *name;
    std::string encoding;  // the part's transfer encoding
    std::string body;      // the part's lines, then the closing delimiter
    std::string shown;     // what the body gives
};

TEST(QuotedSoftBreaks, BreakAfterASoftLineBreakIsACut) {
    const std::vector<SoftCase> cases = {
        {"soft break", "quoted-printable", "du jour com=\nprend le budget\n",
         "\"du jour com\" B11 \"prend le budget\" B1"},
        {"inside a UTF-8 character", "quoted-printable", "caf=C3=\n=A9!\n",
         "\"caf\" C(C3) B11 C(A9) \"!\" B1"},
        {"two in a row", "quoted-printable", "a=\nb=\nc\n", "\"a\" B11 \"b\" B11 \"c\" B1"},
        {"a line of only the '='", "quoted-printable", "a=\n=\nb\n", "\"a\" B11 B11 \"b\" B1"},
        {"an escaped '=' before it", "quoted-printable", "x=3D=\ny\n", "\"x=\" B11 \"y\" B1"},
        {"an escape at the end is a line end", "quoted-printable", "x=3D\ny\n",
         "\"x=\" B1 \"y\" B1"},
        {"CR LF line ends", "quoted-printable", "ab=\r\ncd\r\n", "\"ab\" B11 \"cd\" B1"},
        {"the text ends before a delimiter", "quoted-printable", "ok=\n",
         "\"ok\" B1"},
        {"a line of hyphens is no delimiter", "quoted-printable", "desirable=\n--Fast results\n",
         "\"desirable\" B11 \"--Fast results\" B1"},
        {"nor is another boundary", "quoted-printable", "a=\n--YY\n", "\"a\" B11 \"--YY\" B1"},
        {"a 7bit part keeps its '='", "7bit", "a=\nb\n", "\"a=\" B1 \"b\" B1"},
    };
    for (const SoftCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = kHead + "Content-Transfer-Encoding: " + c.encoding + "\n\n" +
                               c.body + "--XX--\n";
        Session s(in, VW_TYPE_ANSI_8BIT);
        EXPECT_EQ(s.ReadAll(), kHeadShown + "\"Content-Transfer-Encoding: " + c.encoding +
                                   "\" B1 B1 " + c.shown + " \"--XX--\" B1 B2");
    }
}

// Before the delimiter of an enclosing level, not only the innermost, the
// text ends too.
TEST(QuotedSoftBreaks, TextEndsBeforeTheDelimiterOfAnOuterLevel) {
    const std::string in = kHead +
                           "Content-Type: multipart/alternative; boundary=YY\n\n"
                           "--YY\n"
                           "Content-Transfer-Encoding: quoted-printable\n\n"
                           "inner=\n"
                           "--XX--\n";
    Session s(in, VW_TYPE_ANSI_8BIT);
    EXPECT_EQ(s.ReadAll(), kHeadShown +
                               "\"Content-Type: multipart/alternative; boundary=YY\" B1 B1 \"--YY\" B1 "
                               "\"Content-Transfer-Encoding: quoted-printable\" B1 B1 \"inner\" B1 "
                               "\"--XX--\" B1 B2");
}

// The soft break of the last line of the input, without a line end, stays
// the end of input.
TEST(QuotedSoftBreaks, SoftBreakAtTheEndOfInput) {
    Session s(kHead + "Content-Transfer-Encoding: quoted-printable\n\nabc=", VW_TYPE_ANSI_8BIT);
    EXPECT_EQ(s.ReadAll(),
              kHeadShown + "\"Content-Transfer-Encoding: quoted-printable\" B1 B1 \"abc\" B2");
}

}  // namespace
