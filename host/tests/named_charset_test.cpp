/*
 * named_charset_test.cpp - single-byte sets named to the host kit: which
 * names NamedCharSetId takes, and what their decoders give, windows-1258's
 * accents composed with their letters as text in NFC has them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vs_text/hostkit/charset.h"

namespace hostkit_test {
namespace {

using vs_text::hostkit::CharSetDecoder;
using vs_text::hostkit::CharSetKind;
using vs_text::hostkit::DescribeCharSet;
using vs_text::hostkit::IsNamedCharSet;
using vs_text::hostkit::NamedCharSetId;

TEST(NamedCharSet, AliasesOfOneSetShareAnIdAndItsName) {
    uint32_t id = NamedCharSetId("ISO-8859-7");
    // Zero means refused. Without this stop, names that were all refused would compare equal below
    // and look like aliases.
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(IsNamedCharSet(id));
    EXPECT_EQ(NamedCharSetId("iso-8859-7"), id);
    EXPECT_EQ(NamedCharSetId("greek"), id);
    EXPECT_NE(NamedCharSetId("windows-1253"), id);
    EXPECT_EQ(NamedCharSetId("cp1253"), NamedCharSetId("windows-1253"));
    // The description carries the set's main name whichever alias was asked for, as cp1254 shows
    // below.
    EXPECT_EQ(DescribeCharSet(id).name, "ISO-8859-7");
    EXPECT_EQ(DescribeCharSet(id).kind, CharSetKind::SingleByte);
    EXPECT_EQ(DescribeCharSet(NamedCharSetId("cp1254")).name, "windows-1254");
}

TEST(NamedCharSet, RefusesWhatAnEightBitTypeCannotCarry) {
    struct Refused {
        const char *name;
        const char *why;
    };
    // The reasons separate three refusals: a name that is not known, a set that needs more than
    // one byte for some characters, and a single-byte set whose ASCII characters lie elsewhere.
    // The last is EBCDIC, where "A" is 0xC1.
    const Refused refused[] = {
        {"", "no character set of that name"},
        {"no-such-set", "no character set of that name"},
        {"Shift_JIS", "not a single-byte character set"},
        {"UTF-8", "not a single-byte character set"},
        {"ISO-2022-JP", "not a single-byte character set"},
        {"ibm-037", "not a character set with ASCII's letters, digits and line ends"},
    };
    for (const Refused &r : refused) {
        std::string why;
        EXPECT_EQ(NamedCharSetId(r.name, &why), 0u) << r.name;
        EXPECT_EQ(why, r.why) << r.name;
    }
}

TEST(NamedCharSet, AnIdNotGivenDescribesAsUnknown) {
    // Both values lie in the range of named ids, but no lookup here has handed them out; they must
    // describe as unknown instead of as some other set.
    EXPECT_EQ(DescribeCharSet(vs_text::hostkit::kNamedCharSetFamily | 0xFFFF).kind, CharSetKind::Unknown);
    EXPECT_EQ(DescribeCharSet(vs_text::hostkit::kNamedCharSetFamily).kind, CharSetKind::Unknown);
}

// Feeds the bytes one at a time. Line feeds and tabs bypass put(): the run is ended first and the
// separator added after it, so that text the decoder still holds lands before the separator.
std::string Decode(const char *set, const std::string &bytes) {
    CharSetDecoder decoder(NamedCharSetId(set));
    std::string out;
    for (char c : bytes) {
        if (c == '\n') {
            decoder.endLine(out);
            out += '\n';
        } else if (c == '\t') {
            decoder.endRun(out);
            out += '\t';
        } else {
            // Plain char may be signed, and a byte such as 0xEA would then arrive as a negative
            // number.
            decoder.put(static_cast<unsigned char>(c), out);
        }
    }
    // Ends the last run, which has no line end or tab after it to do so.
    decoder.finish(out);
    return out;
}

TEST(NamedCharSet, DecodesTheSetsBytes) {
    struct Case {
        const char *set;
        std::string bytes;
        const char *expected;
    };
    // In windows-1258, 0xEA is "ê" and 0xF2 the dot below, which together give the single
    // character "ệ". Only the first mark joins in "a\xCC\xEC\xDE\xD2": "à" has no composed form
    // with the acute, so the other three stay as combining marks. One literal is split after
    // "\xEC" because the "a" that follows would be read as another hex digit.
    const Case cases[] = {
        {"ISO-8859-7", "\xB6\xE8\xE7\xED\xE1 \xA4", "Άθηνα €"},
        {"windows-1253", "\xA2\xE8\xE7\xED\xE1", "Άθηνα"},
        {"windows-1254", "\xDD\xFE\xF0\xFD", "İşğı"},
        {"ISO-8859-13", "\xE0\xEB\xF0\xFE", "ąėšž"},
        {"KOI8-U", "\xA4\xA6\xA7\xAD", "єіїґ"},
        {"IBM866", "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
        {"TIS-620", "\xCA\xC7\xD1\xCA\xB4\xD5", "สวัสดี"},
        {"ISO-8859-3", "\xE6\xF8\xFD", "ĉĝŭ"},
        // windows-1258: the tone mark follows its letter and joins it;
        // a run ends at a line end and at a tab; a mark with no letter
        // before it stays as it is.
        {"windows-1258", "Vi\xEA\xF2t Nam", "Việt Nam"},
        {"windows-1258", "\xD4\xDEng\n\xEC" "a\ta\xEC", "Ỗng\n\xCC\x81" "a\tá"},
        {"windows-1258", "a\xCC\xEC\xDE\xD2", "à\xCC\x81\xCC\x83\xCC\x89"},
    };
    for (const Case &c : cases) EXPECT_EQ(Decode(c.set, c.bytes), c.expected) << c.set << " " << c.expected;
}

TEST(NamedCharSet, ComposingSetsTakeTheGeneralPath) {
    CharSetDecoder decoder(NamedCharSetId("windows-1258"));
    EXPECT_EQ(decoder.kind(), CharSetKind::Composing);
    // What a letter's byte gives depends on the byte after it, so a table looked up byte by byte
    // cannot serve this set. Callers must expect null here.
    EXPECT_EQ(decoder.directTable(), nullptr);
    EXPECT_EQ(CharSetDecoder(NamedCharSetId("windows-1257")).kind(), CharSetKind::SingleByte);
}

}  // namespace
}  // namespace hostkit_test
