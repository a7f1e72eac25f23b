/*
 * command_line_test.cpp - the command line itself: help and version, file,
 * type, library and output errors (one line on standard error naming the
 * file and the cause, exit 1), several files with one failing, standard
 * input, and the events and types listings.  Usage errors (exit 2) are
 * tested through the installed command (installed/).
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// Runs vstext with whole command lines and compares exit code, standard output and standard error,
// often to the letter, because the wording of messages and listings is part of what is tested.
// Tests that need files create them in a TempDir of their own and share no state, so their order
// does not matter. Paths in expected messages are built from that folder at run time; the failure
// table writes it as "@" and Expand fills it in. Runs with --type 4005 fix how the bytes are read,
// so their result does not depend on detection.
TEST(Help, EveryCommandExplainsItself) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--help"}, {"text", "--help"}, {"info", "--help"}, {"attachments", "--help"},
             {"events", "--help"}, {"types", "--help"}}) {
        RunResult r = RunVstext(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << args[0];
        EXPECT_EQ(r.err, "");
    }
    EXPECT_NE(RunVstext({"attachments", "--help"}).out.find("--force"), std::string::npos);
    EXPECT_NE(RunVstext({"text", "--help"}).out.find("--type"), std::string::npos);
}

TEST(Help, VersionIsPrinted) {
    RunResult r = RunVstext({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // VSTEXT_VERSION has to be a string literal macro, as it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(r.out, "vstext " VSTEXT_VERSION "\n");
}

// One run that must end with exit code 1 and write exactly expectedError; the label only
// identifies the row when a check fails.
struct FailureCase {
    const char *label;
    std::vector<std::string> args;  // "@" is replaced by the test folder
    std::string expectedError;      // likewise
};

// Works on its own copy of the text and replaces until no "@" is left: with dir "/tmp/a",
// "@/plain.txt" becomes "/tmp/a/plain.txt". Each search starts again from the front, so dir itself
// must not contain "@".
std::string Expand(std::string text, const std::string &dir) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
    return text;
}

TEST(Failures, OneLineNamingTheFileAndTheCauseThenExitOne) {
    TempDir dir;
    WriteFile(dir / "plain.txt", "hello\n");
    // The uuencoded block gives the attachments command something to extract, so that its output
    // folder comes into play.
    WriteFile(dir / "mail.txt", "Hello\n" + UuencodeBlock("abcdef", "x.bin"));
    const FailureCase cases[] = {
        {"missing file", {"text", "@/nothere.txt"}, "vstext: cannot open '@/nothere.txt': No such file or directory\n"},
        {"folder", {"text", "@"}, "vstext: cannot read '@': Is a directory\n"},
        {"info on a folder", {"info", "@"}, "vstext: cannot read '@': Is a directory\n"},
        {"unknown type", {"text", "--type", "bogus", "@/plain.txt"},
         "vstext: unknown file type 'bogus' (see 'vstext types')\n"},
        {"unknown id", {"events", "--type", "4001", "@/plain.txt"},
         "vstext: unknown file type '4001' (see 'vstext types')\n"},
        {"output folder is a file", {"attachments", "--type", "4005", "-o", "@/plain.txt", "@/mail.txt"},
         "vstext: cannot write to '@/plain.txt': Not a directory\n"},
        {"output folder under a file", {"attachments", "--type", "4005", "-o", "@/plain.txt/sub", "@/mail.txt"},
         "vstext: cannot write to '@/plain.txt/sub': Not a directory\n"},
        {"text output into a missing folder", {"text", "-o", "@/no/such.txt", "@/plain.txt"},
         "vstext: cannot write '@/no/such.txt': No such file or directory\n"},
        {"text output over its input", {"text", "-o", "@/plain.txt", "@/plain.txt"},
         "vstext: cannot write '@/plain.txt': it is also an input file\n"},
    };
    for (const FailureCase &c : cases) {
        std::vector<std::string> args;
        for (const std::string &a : c.args) args.push_back(Expand(a, dir.path()));
        RunResult r = RunVstext(args);
        EXPECT_EQ(r.exitCode, 1) << c.label;
        EXPECT_EQ(r.err, Expand(c.expectedError, dir.path())) << c.label;
    }
    // Checked after the loop because several rows name plain.txt as the output, both as a folder
    // and as the file to write; none of them may have changed it.
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "hello\n") << "an input is never overwritten";
}

TEST(Failures, AMissingLibraryIsNamed) {
    TempDir dir;
    WriteFile(dir / "plain.txt", "hello\n");
    RunOptions env;
    env.env["VS_TEXT_LIBRARY"] = dir / "nowhere/libvs_text.so";
    RunResult r = RunVstext({"text", dir / "plain.txt"}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vstext: cannot load the filter library '" + (dir / "nowhere/libvs_text.so") +
                         "': No such file or directory\n");

    // This file exists but is no shared library. Only the start of the message is compared, not
    // the cause that follows the name.
    RunResult notAFilter = RunVstext({"types", "--library", dir / "plain.txt"});
    EXPECT_EQ(notAFilter.exitCode, 1);
    EXPECT_NE(notAFilter.err.find("cannot load the filter library '" + (dir / "plain.txt") + "'"), std::string::npos);
}

TEST(Failures, TheLibraryCanBeNamedBySettingOrEnvironment) {
    TempDir dir;
    WriteFile(dir / "plain.txt", "hello\n");
    RunResult bySetting = RunVstext({"text", "--library", FilterLibraryPath(), dir / "plain.txt"});
    EXPECT_EQ(bySetting.exitCode, 0) << bySetting.err;
    EXPECT_EQ(bySetting.out, "hello\n");
    RunOptions env;
    env.env["VS_TEXT_LIBRARY"] = FilterLibraryPath();
    RunResult byEnvironment = RunVstext({"text", dir / "plain.txt"}, env);
    EXPECT_EQ(byEnvironment.exitCode, 0) << byEnvironment.err;
    EXPECT_EQ(byEnvironment.out, "hello\n");
}

TEST(SeveralFiles, OneFailingFileDoesNotStopTheOthers) {
    TempDir dir;
    WriteFile(dir / "a.txt", "first\n");
    WriteFile(dir / "c.txt", "third\n");
    // The missing file stands in the middle: "third" in the output shows that the run went on
    // after the error, while the exit code still reports it.
    RunResult r = RunVstext({"text", "--type", "4005", dir / "a.txt", dir / "b.txt", dir / "c.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "first\nthird\n");
    EXPECT_EQ(r.err, "vstext: cannot open '" + (dir / "b.txt") + "': No such file or directory\n");
}

TEST(SeveralFiles, TextGoesToTheOutputFile) {
    TempDir dir;
    WriteFile(dir / "a.txt", "caf\xE9\n");
    WriteFile(dir / "b.txt", "na\xEFve\n");
    // The type is named in other letter case than in the listing ("ANSI 8 bit") and must still be
    // found. Both texts end up in the one output file, so the second must not replace the first.
    RunResult r = RunVstext({"text", "--type", "ANSI 8 BIT", "-o", dir / "out.txt", dir / "a.txt", dir / "b.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(dir / "out.txt"), "café\nnaïve\n");
}

TEST(StandardInput, DashReadsIt) {
    RunOptions in;
    in.input = "caf\xE9 cr\xE8me\n";
    RunResult r = RunVstext({"text", "--type", "4005", "-"}, in);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "café crème\n");

    // No type is given here, so detection has to work on input that comes from standard input too.
    RunResult info = RunVstext({"info", "-"}, in);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("file:           standard input\n"), std::string::npos) << info.out;
}

// A named pipe is read from its writer on, whether the writer waits for
// vstext to open it, comes later, or writes nothing.
TEST(NamedPipe, IsReadWholeWhenEverItsWriterComes) {
    struct Case {
        const char *name;
        int delayMs;  // before the writer opens the pipe; -1: it opens first
        std::string bytes;
    } cases[] = {
        {"writer first", -1, "caf\xE9 first\n"},
        {"writer later", 300, "caf\xE9 later\n"},
        {"nothing written", 300, ""},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string pipe = dir / "pipe";
        // Asserted before the thread exists: ASSERT leaves the test at once, and destroying a
        // std::thread that was not joined would terminate the program.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        // Opening a pipe for writing blocks until a reader opens it, so the writer needs its own
        // thread. It uses c and pipe by reference, which is sound because join comes before either
        // goes out of scope.
        std::thread writer([&] {
            if (c.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
            // The temporary stream closes at the end of the statement, which gives the reader its
            // end of file; with empty bytes that is all the reader sees.
            std::ofstream(pipe, std::ios::binary) << c.bytes;  // the open waits for the reader
        });
        // Gives the writer time to be waiting in its open before vstext starts. In the other rows
        // vstext starts at once and the writer sleeps 300 ms.
        if (c.delayMs < 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        RunResult r = RunVstext({"text", "--type", "4005", pipe});
        writer.join();
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        // The first 5 input bytes are "caf\xE9 ", which come out as "café " in UTF-8; the rest is
        // ASCII and stays as it is. An empty pipe is a success with empty output.
        EXPECT_EQ(r.out, c.bytes.empty() ? "" : "café " + c.bytes.substr(5)) << c.name;
    }
}

TEST(FileNames, ThoseThatAreNotUtf8StayValidJsonAndHarmlessInMessages) {
    TempDir dir;
    WriteFile(dir / "caf\xE9\x1B.txt", "x\n");
    RunResult info = RunVstext({"info", "--json", "--type", "4005", dir / "caf\xE9\x1B.txt"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("caf\\uFFFD\\u001B.txt\""), std::string::npos) << info.out;
    RunResult missing = RunVstext({"text", dir / "gone\xE9\x1B[2J.txt"});
    // In messages both bytes are spelled out as \xE9 and \x1B, so the terminal never receives the
    // sequence that the name contains; the printable "[2J" stays.
    EXPECT_EQ(missing.err, "vstext: cannot open '" + (dir / "gone\\xE9\\x1B[2J.txt") + "': No such file or directory\n");
}

TEST(Types, ListsTheFilterTable) {
    RunResult r = RunVstext({"types"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "   ID  NAME                                  CHARACTER SET");
    // The leading newline ties the match to the start of a row, so the padding of the ID column is
    // checked as well: 4000 in a width of 5 has one space before it.
    EXPECT_NE(r.out.find("\n 4000  ASCII 7 bit                           IBM437 (0x11B50000)\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n 4037  Turkish (EBCDIC 1026)                 EBCDIC 1026 (0x44020100)\n"),
              std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 37) << "a heading and 36 types";
}

TEST(Events, EveryOutputCallIsOneJsonLine) {
    TempDir dir;
    WriteFile(dir / "ab.txt", "ab\n");
    RunResult r = RunVstext({"events", "--type", "4005", dir / "ab.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The whole stream is compared, so an extra, missing or reordered call fails. The letters
    // arrive as codes 97 and 98, while the newline arrives as an OutBreak and not as an OutChar
    // with code 10.
    EXPECT_EQ(r.out,
              "{\"call\":\"OutSectionType\",\"a\":0,\"b\":0,\"c\":0}\n"
              "{\"call\":\"OutSetMode\",\"mode\":1,\"value\":0}\n"
              "{\"call\":\"OutChar\",\"code\":97}\n"
              "{\"call\":\"OutChar\",\"code\":98}\n"
              "{\"call\":\"OutBreak\",\"type\":1,\"arg\":0,\"answer\":0}\n"
              "{\"call\":\"OutBreak\",\"type\":2,\"arg\":0,\"answer\":1}\n");
}

TEST(Events, MarkersShowTheirControlsTagsAndValues) {
    TempDir dir;
    WriteFile(dir / "uu.txt", UuencodeBlock("abcdef", "x.bin"));
    RunResult r = RunVstext({"events", "--type", "4005", dir / "uu.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The four lines must follow each other directly, but other calls may come before and after
    // them. The tagType is above 2147483647, so it has to be printed as an unsigned number; as a
    // signed 32-bit value it would come out negative.
    EXPECT_NE(r.out.find("{\"call\":\"OutGetValue\",\"value\":1}\n"
                         "{\"call\":\"OutControl\",\"kind\":193,\"a\":256,\"b\":0,\"c\":2}\n"
                         "{\"call\":\"OutControl\",\"kind\":194,\"a\":0,\"b\":0,\"c\":0}\n"
                         "{\"call\":\"OutTagBegin\",\"tagType\":2147680268,\"tagId\":0,\"data\":[0,1,0]}\n"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace vs_text::cli_test
