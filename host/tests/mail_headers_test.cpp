/*
 * mail_headers_test.cpp - header values: encoded words (joined, cut
 * characters, malformed words left as they stand, charsets and mislabels),
 * raw 8-bit text, the parameters of Content-Type and Content-Disposition,
 * and charset labels.
 */
#include "mail_headers.h"

#include <gtest/gtest.h>

#include <random>
#include <span>

#include <unicode/utf8.h>

#include "part_charset.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::detail::DecodeHeaderText;
using vs_text::hostkit::detail::IsValidUtf8;
using vs_text::hostkit::detail::ContentType;
using vs_text::hostkit::detail::ParseContentType;
using vs_text::hostkit::detail::ParseContentTypeByGMime;
using vs_text::hostkit::detail::ParseSimpleContentType;
using vs_text::hostkit::detail::Disposition;
using vs_text::hostkit::detail::ParseDisposition;
using vs_text::hostkit::detail::ParseDispositionByGMime;
using vs_text::hostkit::detail::ParseSimpleDisposition;
using vs_text::hostkit::detail::PartDecoder;
using vs_text::hostkit::detail::ResolveCharsetLabel;

struct Decoding {
    const char *raw, *decoded;
};

TEST(DecodeHeaderText, DecodesEncodedWords) {
    const Decoding cases[] = {
        {"=?utf-8?b?R3LDvMOfZSBhdXMgS8O2bG4=?=", "Grüße aus Köln"},
        {"Re: =?iso-8859-1?q?caf=E9?= ok", "Re: café ok"},
        {"=?utf-8?q?a_b?=", "a b"},
        {"=?UTF-8?Q?Miros=c5=82aw?=", "Mirosław"},
        {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},                    // adjacent: the space goes
        {"=?utf-8?q?a?=\t =?utf-8?q?b?= c", "ab c"},
        {"=?UTF-8?B?w6Q=?==?UTF-8?B?w7Y=?=", "äö"},               // written together
        {"=?utf-8?b?4oI=?= =?utf-8?b?rA==?=", "€"},               // a character cut between words
        {"=?utf-8?b?7ZWc6rWt7Ja0IOyghOyekCDsmrA=?= =?utf-8?b?7Y64?=", "한국어 전자 우편"},
        {"=?iso-8859-1?q?=E9?= =?koi8-r?b?8NLJ18XU?=", "éПривет"},  // two charsets
        {"=?ks_c_5601-1987?B?x9GxuQ==?=", "한국"},
        {"=?iso-2022-jp?B?GyRCJEYkOSRIGyhC?=", "てすと"},
        // Each ISO-2022-JP word ends in its initial state: decoded on its own.
        {"=?iso-2022-jp?B?GyRCRnxLXBsoQg==?=\n =?iso-2022-jp?B?GyRCOGwbKEI=?=", "日本語"},
        // but a pair cut between two words is joined.
        {"=?iso-2022-jp?B?GyRCRg==?= =?iso-2022-jp?B?fEtcGyhC?=", "日本"},
        {"=?utf-8*de?q?Gr=C3=BC=C3=9Fe?=", "Grüße"},             // RFC 2231 language
        {"a =?utf-8?q?b?= c", "a b c"},
    };
    for (const Decoding &c : cases) EXPECT_EQ(DecodeHeaderText(c.raw), c.decoded) << c.raw;
}

TEST(DecodeHeaderText, LeavesMalformedWordsAsTheyStand) {
    const Decoding cases[] = {
        {"=?utf-8?b?!!!?= x", "=?utf-8?b?!!!?= x"},                 // not base64
        {"=?utf-8?b?QUJD=x?=", "=?utf-8?b?QUJD=x?="},               // text after the padding
        {"=?utf-8?q?a b?=", "=?utf-8?q?a b?="},                     // a space inside
        {"=?utf-8?q?=G1?=", "=?utf-8?q?=G1?="},                     // no hex after =
        {"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},                     // no such encoding
        {"=?x-no-such-set?q?abc?=", "=?x-no-such-set?q?abc?="},     // a charset ICU lacks
        {"=?utf-8?q?abc", "=?utf-8?q?abc"},                         // never closed
        {"=?bad?q?x?= =?utf-8?q?=C3=BC?=", "=?bad?q?x?= ü"},        // one bad, one good
    };
    for (const Decoding &c : cases) EXPECT_EQ(DecodeHeaderText(c.raw), c.decoded) << c.raw;
}

TEST(DecodeHeaderText, ReadsRawBytesAsUtf8ElseWindows1252) {
    EXPECT_EQ(DecodeHeaderText("caf\xc3\xa9"), "café");
    EXPECT_EQ(DecodeHeaderText("caf\xe9 \x80"), "café €");
    EXPECT_EQ(DecodeHeaderText("caf\xe9 =?utf-8?q?=C3=BC?="), "café ü");
    // Three bytes of a four-byte sequence at the end are no UTF-8 either.
    EXPECT_EQ(DecodeHeaderText("ok \xf0\x9f\x98"), "ok ðŸ˜");
}

TEST(HeaderParameters, NamesFromEveryForm) {
    struct Case {
        const char *value, *name;
    };
    const Case dispositions[] = {
        {"attachment; filename=\"a b.txt\"", "a b.txt"},
        {"attachment; filename*=utf-8''Pr%C3%A4sentation.pdf", "Präsentation.pdf"},
        {"attachment; filename*0*=utf-8''Pr%C3%A4; filename*1=sentation.pdf", "Präsentation.pdf"},
        {"attachment;\n filename=\"folded.txt\"", "folded.txt"},
        {"attachment; filename=\"=?iso-8859-1?Q?B=FCro_Plan_=DCbersicht=2Exls?=\"", "Büro Plan Übersicht.xls"},
        {"attachment", ""},
    };
    for (const Case &c : dispositions) {
        EXPECT_EQ(ParseDisposition(c.value).filename, c.name) << c.value;
        EXPECT_EQ(ParseDisposition(c.value).kind, "attachment") << c.value;
    }
    vs_text::hostkit::detail::ContentType type =
        ParseContentType("Text/Plain; charset=\"ISO-8859-2\"; name*=utf-8''%C3%BC.txt");
    EXPECT_EQ(type.type, "text/plain");
    EXPECT_EQ(type.charset, "ISO-8859-2");
    EXPECT_EQ(type.name, "ü.txt");
    EXPECT_EQ(ParseContentType("multipart/mixed; boundary=\"=_x y\"").boundary, "=_x y");
    EXPECT_EQ(ParseContentType("garbage").type, "");
}

// A value of one of heads and up to three of parameters, with a stray piece
// put in at some place half the time.
template <size_t H, size_t P>
std::string RandomValue(std::mt19937 &random, const char *const (&heads)[H], const char *const (&parameters)[P]) {
    static const char *const strays[] = {";", " ", "\t", "=", "\"", "charset", "name", "a b", "=?", "(", ")", "?",
                                         "\\", "*", ",", "/", "\xC3\xA9", "''", "%41", "filename"};
    std::string value = heads[random() % H];
    for (int n = static_cast<int>(random() % 4); n > 0; --n) value += parameters[random() % P];
    if (random() % 2) value.insert(random() % (value.size() + 1), strays[random() % std::size(strays)]);
    return value;
}

std::string Show(const ContentType &t) {
    return "[" + t.type + "] charset [" + t.charset + "] name [" + t.name + "] boundary [" + t.boundary + "]";
}

std::string Show(const Disposition &d) { return "[" + d.kind + "] filename [" + d.filename + "]"; }

struct CommonFormCase {
    const char *value;
    bool simple;  // read without GMime
};

// Values of the common form are read without GMime; on every value that
// path takes it must answer what GMime answers, and the values it leaves to
// GMime must still get GMime's answer.  Checked on the cases and on values
// put together from the pieces such values are made of: a head and
// parameters, with a stray piece put in at some place.
template <size_t H, size_t P, typename Simple, typename Full, typename ByGMime>
void ExpectTheCommonFormReadAsGMimeReadsIt(std::span<const CommonFormCase> cases, const char *const (&heads)[H],
                                            const char *const (&parameters)[P], unsigned seed, Simple simple,
                                            Full full, ByGMime byGMime) {
    for (const CommonFormCase &c : cases) {
        EXPECT_EQ(simple(c.value).has_value(), c.simple) << c.value;
        EXPECT_EQ(Show(full(c.value)), Show(byGMime(c.value))) << c.value;
    }
    std::mt19937 random(seed);
    size_t common = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string value = RandomValue(random, heads, parameters);
        if (simple(value)) ++common;
        ASSERT_EQ(Show(full(value)), Show(byGMime(value))) << "value '" << value << "'";
    }
    EXPECT_GT(common, 1000u) << "the generated values should reach the common path often";
}

TEST(HeaderParameters, TheCommonFormReadsAsGMimeReadsIt) {
    const CommonFormCase cases[] = {
        {"text/plain; charset=windows-1252", true},
        {"text/plain;charset=\"windows-1252\"", true},
        {"TEXT/Plain; CHARSET=UTF-8", true},
        {"multipart/mixed; boundary=\"----=_Part_1_2.3\"", true},
        {"multipart/mixed;\tboundary=----=_Part_1", true},  // folded
        {"text/plain; name=\"x.txt\"; charset=us-ascii; format=flowed", true},
        {"text/plain; charset=\" ab \"", true},
        {"text/plain; charset=\"\"", true},
        {"text/plain ; charset=utf-8 ;", true},
        {"text/plain; Name=\"a;b (c)\"", true},
        {"text/plain; charset = utf-8", false},
        {"text/plain; charset=utf-8; charset=latin1", false},  // GMime keeps the first
        {"text/plain; charset=x y", false},
        {"text/plain; charset=\"x\"y", false},
        {"text/plain; charset=", false},
        {"text/plain; name=\"=?utf-8?B?w6k=?=\"", false},
        {"text/plain; name=\"a\\\"b\"", false},
        {"text/plain; name*=utf-8''%C3%A9", false},
        {"text/plain (comment); charset=utf-8", false},
        {"text/plain; charset=utf-8 (comment)", false},
        {"text /plain", false},
        {"text/pl@in", false},
        {"text/plain/x", false},
        {"text", false},
        {"/plain", false},
        {"text/plain; charset=caf\xE9", false},
    };
    const char *const types[] = {"text/plain", "Multipart/Mixed", "text", "/plain", "application/x-y.z+1"};
    const char *const parameters[] = {"; charset=utf-8", "; name=\"a b.txt\"", "; boundary=\"=_x\"", ";\tBoundary=y",
                                      "; format=flowed", "; charset=\"\"", " ;", ";", "; CharSet=\"iso-8859-1\""};
    ExpectTheCommonFormReadAsGMimeReadsIt(cases, types, parameters, 12, ParseSimpleContentType, ParseContentType,
                                          ParseContentTypeByGMime);
}

TEST(HeaderParameters, TheCommonDispositionReadsAsGMimeReadsIt) {
    const CommonFormCase cases[] = {
        {"attachment; filename=\"scan-00003.bin\"", true},
        {"attachment; filename=report.pdf", true},
        {"Attachment;\tFileName=\"a b.txt\"; size=1024", true},
        {"inline", true},
        {"inline; filename=\"\"", true},
        {"attachment;", true},
        {"attachment; filename*=utf-8''Pr%C3%A4sentation.pdf", false},
        {"attachment; filename=\"=?iso-8859-1?Q?B=FCro?=\"", false},
        {"attachment; filename=\"a\\\"b\"", false},
        {"attachment; filename=a; filename=b", false},
        {"attachment; filename = a", false},
        {"attachment (comment); filename=a", false},
        {"attachment; filename=caf\xE9.txt", false},
        {"", false},
        {"; filename=a", false},
    };
    const char *const kinds[] = {"attachment", "Inline", "form-data", "x.y+1", ""};
    const char *const parameters[] = {"; filename=\"a b.txt\"", "; filename=x.pdf", ";\tFILENAME=y", "; size=12",
                                      "; creation-date=\"Mon, 1 Jan 2024 10:00:00 +0100\"", "; name=z", " ;", ";",
                                      "; filename=\"\""};
    ExpectTheCommonFormReadAsGMimeReadsIt(cases, kinds, parameters, 23, ParseSimpleDisposition, ParseDisposition,
                                          ParseDispositionByGMime);
}

// Valid UTF-8 as ICU reads it, on text put together from ASCII runs of every
// length around sixteen bytes, sequences of every length, and the bytes and
// sequences that are no UTF-8 (overlong forms, surrogates, values past
// U+10FFFF, lone and missing continuation bytes, a sequence cut by the end).
TEST(Utf8Validity, AgreesWithIcu) {
    const char *const pieces[] = {"\xC3\xA9", "\xDF\xBF", "\xC2\x80", "\xE2\x82\xAC", "\xE0\xA0\x80", "\xED\x9F\xBF",
                                  "\xEF\xBF\xBD", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xC0\xAF", "\xC1\xBF",
                                  "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80",
                                  "\xFF", "\x80", "\xBF", "\xC3", "\xE2\x82", "\xF0\x90\x80"};
    std::mt19937 random(31);
    size_t valid = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
            text += std::string(random() % 40, 'a');
            text += pieces[random() % std::size(pieces)];
        }
        if (random() % 2) text += std::string(random() % 20, 'z');
        bool icuValid = true;
        for (int32_t at = 0, length = static_cast<int32_t>(text.size()); at < length;) {
            UChar32 c;
            U8_NEXT(text.data(), at, length, c);
            if (c < 0) icuValid = false;
        }
        valid += icuValid;
        ASSERT_EQ(IsValidUtf8(text), icuValid) << "'" << text << "'";
    }
    EXPECT_GT(valid, 1000u) << "the generated text should often be valid";
}

TEST(CharsetLabels, MapToTheSetMailMeans) {
    struct Case {
        const char *label, *name;
    };
    const Case cases[] = {
        {"utf-8", "UTF-8"},         {"UTF8", "UTF-8"},          {"\"iso-8859-1\"", "ISO-8859-1"},
        {"latin1", "ISO-8859-1"},   {"cp1251", "windows-1251"}, {"koi8-r", "KOI8-R"},
        {"ks_c_5601-1987", "windows-949"}, {"euc-kr", "windows-949"}, {"x-sjis", "Shift_JIS"},
        {"gb2312", "GBK"},          {"big5", "Big5"},           {"iso-2022-jp", "ISO-2022-JP"},
        {"unknown-8bit", ""},       {"us-ascii", ""},           {"x-no-such-set", ""},
        {"", ""},
        // Labels no registry has, as mail programs wrote them.
        {"CHINESEBIG5", "Big5"},    {"GB2312_CHARSET", "GBK"},  {"x-euc-tw", "EUC-TW"},
        {"ISO-8859-8-I", "ISO-8859-8"}, {"_iso-2022-jp$ESC", "ISO-2022-JP"},
        {"windows-874", "windows-874-2000"}, {"x-mac-ce", "x-mac-centraleurroman"},
        {"x-mac-ukrainian", "x-mac-cyrillic"}, {"cp-850", "IBM850"},
        {"x-cp1250", "windows-1250"}, {"\"windows-1251\"", "windows-1251"},
        {"iso-8859-1; format=flowed", "ISO-8859-1"}, {"utf-8 (Unicode)", "UTF-8"},
        {"'koi8-r'", "KOI8-R"},     {"us-ascii_charset", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(ResolveCharsetLabel(c.label), c.name) << c.label;
}

// A label that names a set no one knows is read by detection; one that
// says nothing, or none, in the stream's set.
TEST(CharsetLabels, UnknownLabelsAreTold) {
    using vs_text::hostkit::detail::IsUnknownLabel;
    for (const char *label : {"x-no-such-set", "iso-8859-99", "$ESC"}) EXPECT_TRUE(IsUnknownLabel(label)) << label;
    for (const char *label : {"", " ", "us-ascii", "unknown-8bit", "US-ASCII_CHARSET", "utf-8", "CHINESEBIG5"})
        EXPECT_FALSE(IsUnknownLabel(label)) << label;
}

TEST(PartDecoder, ConvertsPiecesCutInsideACharacter) {
    struct Case {
        const char *set;
        std::string bytes, utf8;
    };
    const Case cases[] = {
        {"UTF-8", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac", "Grüße €"},
        {"UTF-8", "bad \xff here \xc3", "bad \xef\xbf\xbd here \xef\xbf\xbd"},  // a cut sequence at the end too
        {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2 ascii text here", "Привет ascii text here"},
        {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea", "日本語"},
        {"ISO-2022-JP", "\x1b$B$F$9$H\x1b(B", "てすと"},
    };
    for (const Case &c : cases) {
        // Every cut of the bytes into two pieces gives the same text.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            auto decoder = PartDecoder::Open(c.set);
            ASSERT_TRUE(decoder) << c.set;
            std::string out;
            decoder->put(c.bytes.substr(0, cut), out);
            decoder->put(c.bytes.substr(cut), out);
            decoder->finish(out);
            EXPECT_EQ(out, c.utf8) << c.set << " cut at " << cut;
        }
    }
    EXPECT_EQ(PartDecoder::Open("x-no-such-set"), nullptr);
}

}  // namespace
}  // namespace hostkit_test
