/*
 * standard_input_test.cpp - standard input is read as a file is: a mailbox
 * given as a file, through a pipe, or decompressed by zcat is split into
 * its messages, and every command gives what it gives for the file (the
 * input named "-" instead of by its path).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

std::string Mailbox() {
    std::string box;
    box += "From ann@example.org Mon Jan  1 10:00:00 2024\n";
    box += "From: Ann <ann@example.org>\nSubject: first\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nHello.\n--b\n"
           "Content-Type: application/octet-stream; name=\"a.bin\"\nContent-Transfer-Encoding: base64\n\n" +
           Base64Lines(SampleBytes(500)) + "--b--\n\n";
    box += "From bob@example.org Tue Jan  2 10:00:00 2024\n";
    box += "From: Bob <bob@example.org>\nSubject: second\n\n>From the start of a line\n" +
           UuencodeBlock("uu data\n", "b.bin") + "\n";
    box += "From cy@example.org Wed Jan  3 10:00:00 2024\nFrom: Cy <cy@example.org>\nSubject: third\n\nBye.\n";
    return box;
}

// The records of standard input with the file's name in place of "-".
std::string AsTheFile(std::string records, const std::string &path) {
    const std::pair<std::string, std::string> names[] = {{"{\"id\":\"-", "{\"id\":\"" + path},
                                                         {"\"path\":\"-\"", "\"path\":\"" + path + "\""},
                                                         {"\"parent\":\"-", "\"parent\":\"" + path}};
    for (const auto &[from, to] : names)
        for (size_t at = 0; (at = records.find(from, at)) != std::string::npos; at += to.size())
            records.replace(at, from.size(), to);
    return records;
}

TEST(StandardInput, AMailboxGivesTheRecordsOfTheFile) {
    TempDir dir;
    WriteFile(dir / "box", Mailbox());
    RunOptions in;
    in.workingDir = dir.path();
    RunResult file = RunVstext({"extract", "--no-progress", "box"}, in);
    ASSERT_EQ(file.exitCode, 0) << file.err;
    // Three messages, and the second one's uuencoded text as a document.
    ASSERT_EQ(std::count(file.out.begin(), file.out.end(), '\n'), 4) << file.out;

    struct Case {
        const char *label;
        std::string script;
    } cases[] = {
        {"a file", "\"$VSTEXT\" extract --no-progress - < box"},
        {"a pipe", "cat box | \"$VSTEXT\" extract --no-progress -"},
        {"zcat", "gzip -c box > box.gz && zcat box.gz | \"$VSTEXT\" extract --no-progress -"},
    };
    for (const Case &c : cases) {
        RunResult r = RunShell(c.script, in);
        EXPECT_EQ(r.exitCode, 0) << c.label << ": " << r.err;
        EXPECT_EQ(AsTheFile(r.out, "box"), file.out) << c.label;
    }
}

TEST(StandardInput, EveryCommandReadsAPipedMailboxAsTheFile) {
    TempDir dir;
    WriteFile(dir / "box", Mailbox());
    RunOptions in;
    in.workingDir = dir.path();
    for (const char *command : {"text", "info"}) {
        RunResult file = RunVstext({command, "box"}, in);
        ASSERT_EQ(file.exitCode, 0) << file.err;
        RunResult piped = RunShell(std::string("cat box | \"$VSTEXT\" ") + command + " -", in);
        EXPECT_EQ(piped.exitCode, 0) << piped.err;
        std::string expected = file.out;
        if (std::string(command) == "info") expected.replace(0, expected.find('\n'), "file:           standard input");
        EXPECT_EQ(piped.out, expected) << command;
    }
    RunResult files = RunShell("cat box | \"$VSTEXT\" attachments -o out -", in);
    ASSERT_EQ(files.exitCode, 0) << files.err;
    EXPECT_EQ(files.out, "out/a.bin\nout/b.bin\n");
    EXPECT_EQ(ReadFile(dir / "out/a.bin"), SampleBytes(500));
    EXPECT_EQ(ReadFile(dir / "out/b.bin"), "uu data\n");
}

}  // namespace
}  // namespace vs_text::cli_test
