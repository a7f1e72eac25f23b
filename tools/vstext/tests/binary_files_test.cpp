/*
 * binary_files_test.cpp - binary data is not passed off as text: text
 * fails naming why and the type that reads it anyway, extract writes a
 * skipped record with its size and counts it, a type given reads it; text
 * that merely holds a few control bytes stays text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// Runs vstext on files that open with a known signature, on random bytes and on texts with a few
// control bytes, and checks that the first two are refused or skipped while the last come through
// as text. The random bytes come from a generator with a fixed seed, so each run judges the same
// data. Each test writes its input into a TempDir of its own and shares nothing with the others.
std::string RandomBytes(size_t count) {
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char &c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(BinaryFiles, TextRefusesBinaryDataAndSaysWhy) {
    struct Case {
        const char *name;
        std::string bytes;
        std::string reason;  // what the message says in its parentheses
    };
    // The tail is printable, so only the opening bytes can give a file away as binary.
    const std::string tail(200, 'x');
    // The ELF header ends in a NUL, so its length is passed: built from the literal alone, the
    // string would stop after 7 of the 8 bytes.
    const Case cases[] = {
        {"a.elf", std::string("\x7F" "ELF\x02\x01\x01\0", 8) + tail, "ELF executable"},
        {"a.png", std::string("\x89PNG\r\n\x1A\n", 8) + tail, "PNG image"},
        {"a.zip", std::string("PK\x03\x04", 4) + tail, "ZIP archive"},
        {"a.pdf", "%PDF-1.7\n" + tail, "PDF document"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        WriteFile(dir / c.name, c.bytes);
        RunResult r = RunVstext({"text", dir / c.name});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, "vstext: '" + (dir / c.name) + "': binary data (" + c.reason + "); --type 'ANSI 8 bit' reads it anyway\n")
            << c.name;
    }
}

TEST(BinaryFiles, RandomBytesAreSkippedByExtractAndReadWithAType) {
    TempDir dir;
    const std::string bytes = RandomBytes(4096);
    WriteFile(dir / "r.bin", bytes);
    RunResult text = RunVstext({"text", dir / "r.bin"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.err.find("': binary data (control bytes that no text holds ("), std::string::npos) << text.err;
    // The same bytes that failed above are read once a type is given, so the binary check does not
    // override an explicit --type.
    RunResult given = RunVstext({"text", "--type", "4005", dir / "r.bin"});
    EXPECT_EQ(given.exitCode, 0) << given.err;
    EXPECT_FALSE(given.out.empty());

    WriteFile(dir / "ok.txt", "words\n");
    RunOptions inDir;
    // Running inside the folder lets the files be named without it, so id and path in the record
    // are plain "r.bin" and can be compared exactly.
    inDir.workingDir = dir.path();
    RunResult r = RunVstext({"extract", "--no-progress", "--jobs", "1", "r.bin", "ok.txt"}, inDir);
    // A skipped file is no failure: the exit code stays 0, and the summary counts it among the 2
    // documents and again as 1 binary.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t end = r.out.find('\n');
    ASSERT_NE(end, std::string::npos);
    const std::string first = r.out.substr(0, end);
    const std::string head = "{\"id\":\"r.bin\",\"path\":\"r.bin\",\"depth\":0,\"range\":[0,4096],";
    EXPECT_EQ(first.substr(0, head.size()), head);
    const std::string tail = ",\"skipped\":\"binary\",\"reason\":\"control bytes that no text holds";
    EXPECT_NE(first.find(tail), std::string::npos) << first;
    // The text ,"size":4096} is 13 characters long, so this also requires size to be the last
    // field of the record.
    EXPECT_EQ(first.substr(first.size() - 13), ",\"size\":4096}");
    EXPECT_EQ(first.find("\"text\""), std::string::npos);
    // The search starts at the end of the first line, so the match has to come from the record of
    // ok.txt.
    EXPECT_NE(r.out.find("\"text\":\"words\\n\"}", end), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("vstext: 2 documents, 0 attachments, 0 failed, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" s, 1 binary, not read\n"), std::string::npos) << r.err;
}

TEST(BinaryFiles, TextWithAFewControlBytesStaysText) {
    struct Case {
        std::string text, shown;
    };
    // The control bytes must come out unchanged; in the last case only the CR LF changes, to a
    // single LF.
    const Case cases[] = {
        {"page one\fpage two\n", "page one\fpage two\n"},                  // a form feed
        {"colour: \x1B[31mred\x1B[0m\n", "colour: \x1B[31mred\x1B[0m\n"},  // terminal escapes
        {"typo\bo and a bell\a in a line\n", "typo\bo and a bell\a in a line\n"},  // a backspace, a bell
        {"the end of a DOS file\r\n\x1A", "the end of a DOS file\n\x1A"},    // SUB at the end
    };
    TempDir dir;
    for (const Case &c : cases) {
        WriteFile(dir / "t.txt", c.text);
        RunResult r = RunVstext({"text", dir / "t.txt"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.shown);
    }
}

}  // namespace
}  // namespace vs_text::cli_test
