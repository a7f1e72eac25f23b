/*
 * document_test.cpp - Document with the built filter: the text of a stream,
 * chunked reading that resumes from saved copies, the answer to the end of
 * input, stopping on request, and embedded files opened in the middle of a
 * read and closed by the document.
 */
#include "vs_text/hostkit/document.h"

#include <gtest/gtest.h>

#include <memory>

#include "test_folder.h"
#include "test_library.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/text_collector.h"

namespace hostkit_test {
namespace {

using namespace vs_text::hostkit;

// A uuencoded block of the three bytes "abc" (one data line and the empty one).
const char kUuBlock[] = "begin 644 x.bin\n#86)C\n`\nend\n";

class DocumentTest : public testing::Test {
protected:
    // Reads a file holding the given bytes from start to end and returns its text. The locals are
    // destroyed in reverse order, so the document goes before the collector, sink and file it was
    // given.
    std::string Text(const std::string &bytes, int fileId, ReadPolicy policy = {}, unsigned *reads = nullptr) {
        WriteBytes(dir_ / "doc", bytes);
        auto file = FileIo::Open(dir_ / "doc");
        StringSink sink;
        TextCollector collector(&sink);
        Document doc(Library(), file->io(), fileId, "doc", collector);
        // The character set is known only once the document exists, and the collector needs it
        // before the first read delivers characters.
        collector.start(doc.charSet());
        doc.readToEnd(policy);
        // The collector hands text on in buffers, so the last part reaches the sink only here.
        collector.finish();
        if (reads) *reads = doc.readCount();
        return sink.text;
    }
    TestFolder dir_;
};

TEST_F(DocumentTest, GivesTheTextInUtf8) {
    // Byte E9 is é in windows-1252, CR LF comes out as one newline, and a last line without an
    // ending gains none.
    EXPECT_EQ(Text("caf\xE9\r\nline 2", VW_TYPE_ANSI_8BIT), "café\nline 2");
}

TEST_F(DocumentTest, ChunkedReadingResumesWhereItStopped) {
    const std::string bytes = std::string("one\ntwo\n") + kUuBlock + "three\n";
    unsigned wholeReads = 0, chunkedReads = 0;
    std::string whole = Text(bytes, VW_TYPE_ANSI_8BIT, {}, &wholeReads);
    std::string chunked = Text(bytes, VW_TYPE_ANSI_8BIT, ReadPolicy{1}, &chunkedReads);
    EXPECT_EQ(whole, "one\ntwo\n[attachment: x.bin]\nthree\n");
    EXPECT_EQ(chunked, whole);
    EXPECT_EQ(wholeReads, 1u);
    // The whole uuencoded block counts as one line: one, two, the marker and three take four
    // reads, and the fifth finds the end.
    EXPECT_EQ(chunkedReads, 5u) << "one read per line, and one that meets the end";
}

// Records the breaks and their answers.
class BreakLog : public OutputHandler {
public:
    void onBreak(uint32_t type, uint32_t, int32_t answer) override { log += std::to_string(type) + "=" + std::to_string(answer) + " "; }
    void onChar(uint32_t) override { ++chars; }
    // A stopAfter of 0 means no limit.
    bool wantsStop() const override { return stopAfter != 0 && chars >= stopAfter; }
    std::string log;
    unsigned chars = 0, stopAfter = 0;
};

TEST_F(DocumentTest, AnswersOneToTheEndOfInputOnce) {
    // The literal is split because \x00a would be read as a single hex escape. The explicit length
    // keeps the zero bytes, giving the big-endian units a, newline, b.
    WriteBytes(dir_ / "u16", std::string("\x00" "a\x00\n\x00" "b", 6));
    auto file = FileIo::Open(dir_ / "u16");
    BreakLog log;
    Document doc(Library(), file->io(), VW_TYPE_UNICODE, "u16", log);
    doc.readToEnd();
    EXPECT_TRUE(doc.atEnd());
    // Type 1 is the line end after a, answered 0; type 2 is the end of input, answered 1.
    EXPECT_EQ(log.log, "1=0 2=1 ");
    EXPECT_FALSE(doc.read()) << "nothing more after the end";
}

TEST_F(DocumentTest, AHandlerThatCannotTakeMoreEndsTheReading) {
    WriteBytes(dir_ / "lines", "a\nb\nc\nd\n");
    auto file = FileIo::Open(dir_ / "lines");
    BreakLog log;
    log.stopAfter = 2;
    Document doc(Library(), file->io(), VW_TYPE_ANSI_8BIT, "lines", log);
    doc.readToEnd();
    EXPECT_TRUE(doc.atEnd());
    EXPECT_EQ(log.chars, 2u);
    // At the first line end one character is in, so the answer is 0; at the second the limit of 2
    // is reached and the answer 1 ends the reading before c.
    EXPECT_EQ(log.log, "1=0 1=1 ");
}

TEST_F(DocumentTest, AnEmbeddedFileOpenedMidwayLeavesTheRestOfTheTextIntact) {
    WriteBytes(dir_ / "mail", std::string("before\n") + kUuBlock + "after\n");
    auto file = FileIo::Open(dir_ / "mail");
    StringSink sink;
    TextCollector collector(&sink);
    Document doc(Library(), file->io(), VW_TYPE_ANSI_8BIT, "mail", collector);
    collector.start(doc.charSet());
    // Two lines are "before" and the block, so "after" is still unread when the embedded file is
    // opened.
    ASSERT_TRUE(doc.read(ReadPolicy{2}));
    ASSERT_EQ(collector.markers().size(), 1u);
    const AttachmentMarker &marker = collector.markers()[0];
    EXPECT_EQ(marker.name, "x.bin");
    EXPECT_EQ(marker.position, 7u);
    EXPECT_EQ(EncodingName(marker.flags), "uuencode");
    {
        auto embedded = doc.openEmbedded(marker.position, marker.flags);
        EXPECT_EQ(embedded->embeddedName(), "x.bin");
        char buffer[16];
        EXPECT_EQ(embedded->read(buffer, sizeof buffer), 3u);
        // In the data line # (35 - 32) gives the length 3, and 86)C gives the six-bit values 24,
        // 22, 9, 35, which join into 97, 98, 99.
        EXPECT_EQ(std::string(buffer, 3), "abc");
        EXPECT_EQ(embedded->read(buffer, sizeof buffer), 0u);
    }
    doc.readToEnd();
    collector.finish();
    EXPECT_EQ(sink.text, "before\n[attachment: x.bin]\nafter\n");
}

TEST_F(DocumentTest, TheDocumentClosesEmbeddedFilesStillOpen) {
    WriteBytes(dir_ / "mail", kUuBlock);
    auto file = FileIo::Open(dir_ / "mail");
    TextCollector collector(nullptr);
    // Declared outside the block so that it outlives the document, whose destruction must leave it
    // closed but still valid to call.
    std::unique_ptr<EmbeddedFile> embedded;
    {
        Document doc(Library(), file->io(), VW_TYPE_ANSI_8BIT, "mail", collector);
        doc.readToEnd();
        ASSERT_EQ(collector.markers().size(), 1u);
        embedded = doc.openEmbedded(collector.markers()[0].position, collector.markers()[0].flags);
    }
    char buffer[4];
    EXPECT_THROW(embedded->read(buffer, sizeof buffer), DocumentError);
}

}  // namespace
}  // namespace hostkit_test
