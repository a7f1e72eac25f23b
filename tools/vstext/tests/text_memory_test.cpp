/*
 * text_memory_test.cpp - the peak memory of "vstext text" on a large plain
 * file read in pieces on many threads: its readers' windows and the text
 * held for pieces read ahead, whatever the file's size and however much its
 * text outgrows its bytes.  The files are written at test time in the build
 * tree and removed after; the 10 GB case runs only where the disk has room
 * and there are cores enough to read it in a minute.  Not under a sanitizer,
 * whose own memory would be measured.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/vstext_run.h"
#include "support/work_folder.h"

namespace vs_text::cli_test {
namespace {

constexpr long kBoundKilobytes = 64 * 1024;  // all cores, any size of file
constexpr const char *kJobs = "16";          // more threads than most machines have cores

// Writes line over and over, count times, into path, a MiB at a time.
void WriteLines(const std::string &path, const std::string &line, uint64_t count) {
    const uint64_t perBlock = std::max<uint64_t>(1, (1u << 20) / line.size());
    std::string block;
    for (uint64_t i = 0; i < perBlock; ++i) block += line;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    for (uint64_t done = 0; done < count && f;) {
        const uint64_t n = std::min(perBlock, count - done);
        f.write(block.data(), static_cast<std::streamsize>(n * line.size()));
        done += n;
    }
    if (!f) throw std::runtime_error("cannot write " + path);
}

// True when path holds line count times and nothing else.
bool HoldsLines(const std::string &path, const std::string &line, uint64_t count) {
    std::ifstream f(path, std::ios::binary);
    std::string got(line.size(), '\0');
    for (uint64_t i = 0; i < count; ++i)
        if (!f.read(got.data(), static_cast<std::streamsize>(got.size())) || got != line) return false;
    return f.peek() == std::ifstream::traits_type::eof();
}

struct MemoryCase {
    const char *label;
    std::string line;      // a windows-1252 line
    std::string utf8Line;  // its text
};

const MemoryCase kCases[] = {
    {"prose with accents and curly quotes", "the caf\xE9 accounts: 12,50 \x80 and \x93quoted\x94 words\n",
     "the caf\xC3\xA9 accounts: 12,50 \xE2\x82\xAC and \xE2\x80\x9Cquoted\xE2\x80\x9D words\n"},
    // Each byte is three bytes of text: pieces read ahead hold three times
    // their size.
    {"euro signs only", std::string(40, '\x80') + "\n",
     [] {
         std::string euros;
         for (int i = 0; i < 40; ++i) euros += "\xE2\x82\xAC";
         return euros + "\n";
     }()},
};

TEST(TextMemory, PiecesOnManyThreadsStayWithinTheBound) {
#ifdef VSTEXT_TEST_SANITIZED
    GTEST_SKIP() << "peak memory is not measured under a sanitizer";
#endif
    WorkFolder dir("text-memory");
    for (const MemoryCase &c : kCases) {
        SCOPED_TRACE(c.label);
        const uint64_t count = (96u << 20) / c.line.size();
        WriteLines(dir / "in.txt", c.line, count);
        RunResult r = RunVstext({"text", "--jobs", kJobs, "--type", "4005", "-o", dir / "out.txt", dir / "in.txt"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_LE(r.peakKilobytes, kBoundKilobytes);
        EXPECT_TRUE(HoldsLines(dir / "out.txt", c.utf8Line, count)) << "the text differs from the lines' own";
    }
}

TEST(TextMemory, TenGigabytesStayWithinTheSameBound) {
#ifdef VSTEXT_TEST_SANITIZED
    GTEST_SKIP() << "peak memory is not measured under a sanitizer";
#endif
    constexpr uint64_t kSize = 10'000'000'000;
    WorkFolder dir("text-memory-10g");
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
    const uint64_t freeBytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (freeBytes < 2 * kSize) GTEST_SKIP() << "less than 20 GB free in " << dir.path() << " for a 10 GB file";
    if (std::thread::hardware_concurrency() < 8) GTEST_SKIP() << "fewer than 8 cores: 10 GB would take minutes";
    const MemoryCase &c = kCases[0];
    WriteLines(dir / "in.txt", c.line, kSize / c.line.size());
    RunResult r = RunVstext({"text", "--jobs", kJobs, "--type", "4005", "-o", "/dev/null", dir / "in.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LE(r.peakKilobytes, kBoundKilobytes);
}

}  // namespace
}  // namespace vs_text::cli_test
