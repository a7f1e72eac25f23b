/*
 * text_jobs_test.cpp - "vstext text --jobs": a large file read in pieces on
 * several threads gives the text of one stream byte for byte, on files
 * built so that pieces must be read again in sequence at their boundaries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/encoders.h"
#include "support/vstext_run.h"

namespace vs_text::cli_test {
namespace {

// Piece size handed to --piece-size, and the unit the test inputs are measured in: Cases() puts
// its awkward content near offset 2 * kPiece (8192), so changing one without the other moves that
// content off the boundary.
constexpr size_t kPiece = 4096;

// Numbered windows-1252 lines, about size bytes.
std::string Lines(size_t size) {
    std::string text;
    // The size is tested before each append, so the result ends on a whole line and may overshoot
    // by part of one. Unique numbers make a lost, repeated or swapped piece show up in the output.
    for (unsigned n = 0; text.size() < size; ++n)
        text += "line " + std::to_string(n) + (n % 5 == 0 ? " caf\xE9 \x80" : "") + "\n";
    return text;
}

struct Case {
    const char *name;
    std::string type;
    std::string bytes;
};

std::vector<Case> Cases() {
    const std::string head = "Subject: a plain file\n\n";
    std::string uu = head + Lines(2 * kPiece - 500) + UuencodeBlock(SampleBytes(2000), "across.bin") + Lines(3 * kPiece);
    // The 23-byte head puts the first header line at 8175 or a few bytes later, so offset 8192
    // falls inside "MIME-Version: 1.0".
    std::string mime = head + Lines(2 * kPiece - 40) +
                       "MIME-Version: 1.0\nContent-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n"
                       "caf=E9\n" + Lines(3 * kPiece);
    std::string cut = head + Lines(2 * kPiece - 1500) + std::string(3000, 'x') + "\n" + Lines(3 * kPiece);
    std::string pair = head + Lines(2 * kPiece - 1200);
    // Pads to exactly 7192 bytes, whatever Lines() overshot; the unsigned subtraction needs pair
    // to be shorter than that beforehand.
    pair += std::string(2 * kPiece - 1000 - pair.size() - 1, 'b') + "\n";
    // The line starts at 7192, so the two-byte character occupies offsets 8213 and 8214.
    pair += std::string(1021, 'a') + "\x82\xA0\n" + UuencodeBlock("abc", "x.bin") + Lines(3 * kPiece);
    return {{"plain", "4005", head + Lines(8 * kPiece)},
            {"uuencoded block across a boundary", "4005", uu},
            {"MIME header across a boundary", "4005", mime},
            {"line cut at the size limit", "4005", cut},
            {"double-byte pair at a boundary", "4009", pair}};
}

TEST(TextJobs, PiecesOnSeveralThreadsGiveTheTextOfOneStream) {
    TempDir dir;
    for (const Case &c : Cases()) {
        WriteFile(dir / "in.txt", c.bytes);
        RunResult one = RunVstext({"text", "-t", c.type, "--jobs", "1", dir / "in.txt"});
        // ASSERT leaves the whole test, so a failed run also skips the remaining cases.
        ASSERT_EQ(one.exitCode, 0) << c.name << ": " << one.err;
        RunResult many = RunVstext({"text", "-t", c.type, "--jobs", "4", "--piece-size", std::to_string(kPiece),
                                    dir / "in.txt"});
        ASSERT_EQ(many.exitCode, 0) << c.name << ": " << many.err;
        EXPECT_EQ(many.out, one.out) << c.name;
        EXPECT_EQ(many.err, "") << c.name;
    }
}

TEST(TextJobs, Windows1252InPiecesEqualsIconv) {
    TempDir dir;
    WriteFile(dir / "in.txt", "\n" + Lines(20 * kPiece));
    RunResult many = RunVstext({"text", "-t", "4005", "-j", "3", "--piece-size", std::to_string(kPiece), "-o",
                                dir / "out.txt", dir / "in.txt"});
    ASSERT_EQ(many.exitCode, 0) << many.err;
    // An independent converter catches mistakes that one-thread and many-thread runs would share.
    // It must be on the shell's path, or the status is nonzero.
    int status = std::system(("iconv -f WINDOWS-1252 -t UTF-8 '" + dir / "in.txt" + "' > '" + dir / "iconv.txt" + "'").c_str());
    ASSERT_EQ(status, 0) << "iconv failed";
    EXPECT_EQ(ReadFile(dir / "out.txt"), ReadFile(dir / "iconv.txt"));
}

TEST(TextJobs, ABadJobCountIsAUsageError) {
    for (const char *value : {"-1", "many"}) {
        RunResult r = RunVstext({"text", "--jobs", value, "x"});
        EXPECT_EQ(r.exitCode, 2) << value;
    }
}

}  // namespace
}  // namespace vs_text::cli_test
