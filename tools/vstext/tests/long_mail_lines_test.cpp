/*
 * long_mail_lines_test.cpp - mail whose lines are far longer than the view
 * holds: a body line is shown as it comes, in every kind of part, exactly as
 * the same mail with a short line shows it; a header field is kept to its
 * first MailView::kFieldBytes and info says it was cut; and the peak memory
 * of every command stays flat however long the line.  The large files are
 * written at test time in the build tree and removed after; the largest
 * cases run only where the disk has room.  Not under a sanitizer, whose own
 * memory would be measured.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/vstext_run.h"
#include "support/work_folder.h"
#include "vs_text/hostkit/mail_view.h"

namespace vs_text::cli_test {
namespace {

constexpr size_t kFieldBytes = vs_text::hostkit::MailView::kFieldBytes;

std::string Repeat(const std::string &unit, size_t count) {
    std::string out;
    out.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
}

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

const char kMultipart[] =
    "From: ann@example.org\nSubject: a long line\nMIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"BB\"\n\n";

struct LongLineCase {
    const char *label;
    std::string mail;   // @LINE@ stands for the long line
    std::string unit;   // the line is this, over and over
    std::string shown;  // the text of one unit
};

const LongLineCase kLongLineCases[] = {
    {"a message that is no multipart", "From: ann@example.org\nSubject: s\n\n@LINE@\nafter\n", "w", "w"},
    {"a text part in the stream's set",
     std::string(kMultipart) + "--BB\nContent-Type: text/plain; charset=windows-1252\n\n@LINE@\n--BB--\n", "caf\xE9 ",
     "caf\xC3\xA9 "},
    {"a text part in a charset of its own",
     std::string(kMultipart) +
         "--BB\nContent-Type: text/plain; charset=windows-1251\nContent-Transfer-Encoding: 8bit\n\n@LINE@\nend\n--BB--\n",
     "\xCF", "\xD0\x9F"},
    // A character's bytes fall across the pieces the long line is read in.
    {"an 8bit text part in UTF-8",
     std::string(kMultipart) +
         "--BB\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n@LINE@\n--BB--\n",
     "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
    {"a text part whose charset no one knows",
     std::string(kMultipart) + "--BB\nContent-Type: text/plain; charset=x-no-such-set\n\nfirst\n@LINE@\n--BB--\n", "abc ",
     "abc "},
    {"a line that begins as a delimiter but is none",
     std::string(kMultipart) + "--BB\nContent-Type: text/plain\n\n--BBx@LINE@\n--BB--\n", "y", "y"},
    {"a delimiter followed by blanks",
     std::string(kMultipart) +
         "--BB\nContent-Type: text/plain\n\nhi\n--BB@LINE@\nContent-Type: application/octet-stream; name=\"a.bin\"\n\n"
         "bin\n--BB--\n",
     " ", " "},
    {"an unencoded attachment",
     std::string(kMultipart) +
         "--BB\nContent-Type: text/plain\n\nsee the file\n--BB\nContent-Type: application/octet-stream; name=\"big.dat\"\n"
         "Content-Transfer-Encoding: 7bit\n\n@LINE@\n--BB--\n",
     "z", "z"},
    {"the epilogue after a base64 part",
     std::string(kMultipart) +
         "--BB\nContent-Type: application/octet-stream; name=\"a.bin\"\nContent-Transfer-Encoding: base64\n\naGVsbG8K\n"
         "--BB--\n@LINE@\n",
     "e", "e"},
};

// A short line takes the paths every other test covers; a long one must
// give the same text with its own line in the place of the short one's.
TEST(LongMailLines, ShowTheSameTextAsAShortLine) {
    constexpr size_t kShort = 16, kLong = 300 * 1024;
    TempDir dir;
    for (const LongLineCase &c : kLongLineCases) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "short.eml", ReplaceAll(c.mail, "@LINE@", Repeat(c.unit, kShort)));
        WriteFile(dir / "long.eml", ReplaceAll(c.mail, "@LINE@", Repeat(c.unit, kLong)));
        RunResult shortRun = RunVstext({"text", dir / "short.eml"});
        RunResult longRun = RunVstext({"text", dir / "long.eml"});
        ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
        ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
        EXPECT_EQ(longRun.err, "");
        const std::string expected = ReplaceAll(shortRun.out, Repeat(c.shown, kShort), Repeat(c.shown, kLong));
        EXPECT_TRUE(longRun.out == expected) << "the text of the long line differs (" << longRun.out.size()
                                             << " bytes, expected " << expected.size() << ")";
        // The message's words hold it as they hold the short line.
        RunResult shortBody = RunVstext({"text", "--body", dir / "short.eml"});
        RunResult longBody = RunVstext({"text", "--body", dir / "long.eml"});
        ASSERT_EQ(longBody.exitCode, 0) << longBody.err;
        const std::string expectedBody = ReplaceAll(shortBody.out, Repeat(c.shown, kShort), Repeat(c.shown, kLong));
        EXPECT_TRUE(longBody.out == expectedBody) << "the body of the long line differs (" << longBody.out.size()
                                                  << " bytes, expected " << expectedBody.size() << ")";
    }
}

// The words are kept to their first kBodyBytes, cut where a character
// begins, and the record's cut names the body; the text is whole.
TEST(LongMailLines, TheBodyIsKeptToItsFirstBytesAndSaidToBeCut) {
    constexpr size_t kBody = vs_text::hostkit::MailView::kBodyBytes;
    TempDir dir;
    // Lines of ASCII up to one byte before the bound, then an é across it.
    const std::string line = std::string(1000, 'w') + "\n";
    std::string body;
    while (body.size() + line.size() < kBody - 1) body += line;
    body.append(kBody - 1 - body.size(), 'x');
    body += "\xC3\xA9 past the bound\n" + line;
    const std::string head = "From: ann@example.org\nSubject: s\nContent-Type: text/plain; charset=utf-8\n\n";
    WriteFile(dir / "m.eml", head + body);
    RunResult r = RunVstext({"extract", "--no-text", "--no-progress", dir / "m.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string kept = body.substr(0, kBody - 1) + "\n";  // every line of a body ends
    EXPECT_NE(r.out.find("\"cut\":[\"body\"]"), std::string::npos) << r.out.substr(0, 400);
    const std::string escaped = ReplaceAll(kept, "\n", "\\n");
    EXPECT_NE(r.out.find("\"body\":\"" + escaped + "\""), std::string::npos);
    RunResult text = RunVstext({"text", dir / "m.eml"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find(body), std::string::npos) << "the text lost bytes";
}

TEST(LongMailLines, AnUnencodedAttachmentOfOneLineIsWrittenWhole) {
    const LongLineCase &c = kLongLineCases[7];
    ASSERT_EQ(std::string(c.label), "an unencoded attachment");
    TempDir dir;
    const std::string line = Repeat(c.unit, 300 * 1024);
    WriteFile(dir / "long.eml", ReplaceAll(c.mail, "@LINE@", line));
    RunResult r = RunVstext({"attachments", "-o", dir / "out", dir / "long.eml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, dir / "out/big.dat\n");
    EXPECT_TRUE(ReadFile(dir / "out/big.dat") == line);
}

// A field is cut at kFieldBytes of its unfolded bytes, name included; the
// text shows what is kept and info names the field.
TEST(LongMailLines, AHeaderFieldIsKeptToItsFirstBytesAndSaidToBeCut) {
    const std::string x = Repeat("x", kFieldBytes), y = Repeat("y", kFieldBytes);
    struct Case {
        const char *label;
        std::string subject;  // the Subject field's lines
        std::string kept;     // its value as kept
    } cases[] = {
        {"one line", "Subject: " + x + x, x.substr(0, kFieldBytes - 9)},
        {"folded", "Subject: " + x.substr(0, 1000) + "\n " + y, x.substr(0, 1000) + " " + y.substr(0, kFieldBytes - 1010)},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "m.eml", "From: ann@example.org\n" + c.subject + "\nDate: Thu, 31 Dec 2026 10:00:00 +0000\n\nbody\n");
        RunResult text = RunVstext({"text", dir / "m.eml"});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_TRUE(text.out ==
                    "From: ann@example.org\nSubject: " + c.kept + "\nDate: Thu, 31 Dec 2026 10:00:00 +0000\n\nbody\n");
        RunResult json = RunVstext({"info", "--json", dir / "m.eml"});
        ASSERT_EQ(json.exitCode, 0) << json.err;
        EXPECT_NE(json.out.find(",\"from\":\"ann@example.org\",\"subject\":\"" + c.kept +
                                "\",\"date\":\"Thu, 31 Dec 2026 10:00:00 +0000\",\"cut\":[\"subject\"],"),
                  std::string::npos);
        RunResult plain = RunVstext({"info", dir / "m.eml"});
        EXPECT_NE(plain.out.find("\ndate:           Thu, 31 Dec 2026 10:00:00 +0000\ncut:            subject (only its first " +
                                 std::to_string(kFieldBytes) + " bytes are kept)\n"),
                  std::string::npos);
    }
}

// ---- peak memory

// Writes head, then size bytes of c, then tail, a MiB at a time.
void WriteLongLine(const std::string &path, const std::string &head, uint64_t size, char c, const std::string &tail) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << head;
    const std::string block(1 << 20, c);
    for (uint64_t left = size; left > 0 && f;) {
        const uint64_t n = std::min<uint64_t>(left, block.size());
        f.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    f << tail;
    if (!f) throw std::runtime_error("cannot write " + path);
}

struct MemoryCase {
    const char *label;
    std::string head, tail;  // around the long line
    uint64_t size;           // of the long line, in bytes
};

// Each command on each mail, under a bound below the shortest line.
void ExpectFlat(const WorkFolder &dir, const std::vector<MemoryCase> &cases, long boundKilobytes) {
    for (const MemoryCase &c : cases) {
        SCOPED_TRACE(c.label);
        WriteLongLine(dir / "m.eml", c.head, c.size, 'x', c.tail);
        const std::vector<std::vector<std::string>> commands = {
            {"text", "-o", "/dev/null"},
            {"info", "--json"},
            {"attachments", "-o", dir / "out"},
            {"extract", "--no-progress", "--attachments", dir / "saved", "-o", dir / "records.jsonl"},
        };
        for (std::vector<std::string> args : commands) {
            SCOPED_TRACE(args[0]);
            args.push_back(dir / "m.eml");
            RunResult r = RunVstext(args);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_LE(r.peakKilobytes, boundKilobytes);
        }
        std::filesystem::remove_all(dir / "out");
        std::filesystem::remove_all(dir / "saved");
    }
}

std::vector<MemoryCase> MemoryCases(uint64_t subject, uint64_t bodyLine, uint64_t attachment) {
    return {
        {"a long Subject", "From: ann@example.org\nSubject: ", "\n\nbody\n", subject},
        {"a long body line", "From: ann@example.org\nSubject: s\n\n", "\n", bodyLine},
        {"a 7bit attachment of one line",
         std::string(kMultipart) + "--BB\nContent-Type: text/plain\n\nsee the file\n--BB\n"
                                   "Content-Type: application/octet-stream; name=\"big.dat\"\n\n",
         "\n--BB--\n", attachment},
    };
}

TEST(LongMailLinesMemory, StaysFlatForTensOfMegabytes) {
#ifdef VSTEXT_TEST_SANITIZED
    GTEST_SKIP() << "peak memory is not measured under a sanitizer";
#endif
    WorkFolder dir("long-mail-lines");
    ExpectFlat(dir, MemoryCases(40'000'000, 60'000'000, 50'000'000), 32 * 1024);
}

TEST(LongMailLinesMemory, StaysFlatForHundredsOfMegabytes) {
#ifdef VSTEXT_TEST_SANITIZED
    GTEST_SKIP() << "peak memory is not measured under a sanitizer";
#endif
    WorkFolder dir("long-mail-lines-large");
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
    const uint64_t freeBytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (freeBytes < 2'000'000'000) GTEST_SKIP() << "less than 2 GB free in " << dir.path();
    ExpectFlat(dir, MemoryCases(200'000'000, 400'000'000, 300'000'000), 32 * 1024);
}

}  // namespace
}  // namespace vs_text::cli_test
