/*
 * direct_chars_test.cpp - the text's characters written straight into the
 * collector's buffer: one routine per kind of character set, the buffer
 * handed on whenever it fills (mid-way through multi-byte characters), the
 * switch to onChar and back around the tagged runs of a mail, and the tables
 * that decoders on many threads share.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_folder.h"
#include "test_library.h"
#include "vs_text/hostkit/charset.h"
#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/text_collector.h"
#include "vs_text/vs_text_api.h"

namespace hostkit_test {
namespace {

using namespace vs_text::hostkit;

// Counts the pieces the collector hands on, and keeps the text.
class CountingSink : public StringSink {
public:
    bool write(std::string_view utf8) override {
        ++writes;
        return StringSink::write(utf8);
    }
    unsigned writes = 0;
};

struct Read {
    std::string text;
    MailFields fields;
    unsigned writes = 0;
};

Read ReadFile(const std::string &bytes, int fileId) {
    TestFolder dir;
    WriteBytes(dir / "doc", bytes);
    auto file = FileIo::Open(dir / "doc");
    CountingSink sink;
    TextCollector collector(&sink);
    Document doc(Library(), file->io(), fileId, "doc", collector);
    collector.start(doc.charSet());
    doc.readToEnd();
    collector.finish();
    return {sink.text, collector.mailFields(), sink.writes};
}

std::string Repeat(const std::string &piece, size_t times) {
    std::string all;
    all.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) all += piece;
    return all;
}

struct KindCase {
    const char *label;
    int fileId;
    std::string prefix;  // a signature before the lines
    std::string line;    // one line of the file
    std::string text;    // its UTF-8 text
};

// Lines of odd lengths in UTF-8, so that the buffer fills in the middle of
// a character's bytes; each kind's text is over twice the buffer.
const KindCase kKinds[] = {
    {"single bytes (windows-1252)", VW_TYPE_ANSI_8BIT, "", "caf\xE9 \x80 5 \x93q\x94 na\xEFve\n",
     "café € 5 “q” naïve\n"},
    {"single bytes (EBCDIC 37)", VW_TYPE_EBCDIC_37, "", "\xC1\x4A\x81\x15", "A¢a\n"},
    {"double-byte pairs (Shift-JIS)", VW_TYPE_SHIFT_JIS, "", "\x93\xFA\x96\x7B A \x82\xA0\xB1\n",
     "日本 A あｱ\n"},
    {"UTF-16 units with a surrogate pair", VW_TYPE_UNICODE, "\xFF\xFE",
     std::string("c\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE\x0A\0", 12), "cé€😀\n"},
    {"UTF-16 lone surrogates", VW_TYPE_UNICODE, "\xFF\xFE",
     std::string("x\0\x3D\xD8y\0\x00\xDEz\0\x3D\xD8\x3D\xD8\x00\xDE\x0A\0", 18), "x\uFFFDy\uFFFDz\uFFFD😀\n"},
    {"UTF-16 high surrogate ending a line", VW_TYPE_UNICODE, "\xFF\xFE",
     std::string("a\0\x3D\xD8\x0A\0b\0\xE9\0\x0A\0", 12), "a\uFFFD\nbé\n"},
    {"UTF-8", VW_TYPE_UTF8, "", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n", "été €\n"},
};

TEST(DirectChars, EveryKindGivesItsTextWholeAcrossManyBuffers) {
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE(c.label);
        const size_t times = 2 * TextCollector::kFlushSize / c.text.size() + 7;
        Read read = ReadFile(c.prefix + Repeat(c.line, times), c.fileId);
        EXPECT_TRUE(read.text == Repeat(c.text, times)) << "text of " << read.text.size() << " bytes, "
                                                         << Repeat(c.text, times).size() << " expected";
        EXPECT_EQ(read.writes, 3u) << "two full buffers and the rest";
    }
}

// The mail fields come through onChar, the text around them directly: a
// character of the one must never land in the other.
TEST(DirectChars, MailFieldsAndTextStayApart) {
    const std::string mail =
        "From: Ann \xC5sa <ann@example.org>\n"
        "Subject: caf\xE9 cr\xE8me\n"
        "Date: Fri, 5 Jan 2024 16:30:00 +0100\n"
        "\n"
        "na\xEFve body\n";
    Read read = ReadFile(mail, VW_TYPE_TEXT_MAIL);
    EXPECT_EQ(read.text,
              "From: Ann Åsa <ann@example.org>\n"
              "Subject: café crème\n"
              "Date: Fri, 5 Jan 2024 16:30:00 +0100\n"
              "\n"
              "naïve body\n");
    EXPECT_EQ(read.fields.from, "Ann Åsa <ann@example.org>");
    EXPECT_EQ(read.fields.subject, "café crème");
    EXPECT_EQ(read.fields.date, "Fri, 5 Jan 2024 16:30:00 +0100");
}

// Decoders of one double-byte set on many threads fill its shared table at
// once; each must see every code as one decoder alone does.  Under
// ThreadSanitizer the run must also raise no report.
TEST(DirectCharsThreads, DecodersOfOneSetOnManyThreadsAgree) {
    auto decodeAll = [] {
        CharSetDecoder decoder(VW_CS_BIG5);
        std::string out;
        for (uint32_t code = 0x8140; code <= 0xFEFE; ++code) decoder.put(code, out);
        return out;
    };
    constexpr size_t kThreads = 6;
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { results[t] = decodeAll(); });
    for (std::thread &thread : threads) thread.join();
    const std::string alone = decodeAll();
    EXPECT_NE(alone.find("中"), std::string::npos);
    for (size_t t = 0; t < kThreads; ++t) EXPECT_TRUE(results[t] == alone) << "thread " << t;
}

}  // namespace
}  // namespace hostkit_test
