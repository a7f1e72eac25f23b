/*
 * detect_bench.cpp - the cost of --type auto's detection on one file's
 * first 64 KiB, for text in a few families: the translated sentences of the
 * detection table, encoded with ICU and repeated to 64 KiB; and on a file of
 * 1 GiB whose head is ASCII and whose only 8-bit text is at its end, where
 * detection reads its next megabyte and its windows (a sparse file in the
 * system's temporary folder, made once and removed as soon as it is open:
 * the benchmark leaves no gigabyte behind).
 */
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "vs_text/hostkit/detect.h"
#include "vs_text/hostkit/file_io.h"

namespace {

std::string Corpus(const char *language) {
    std::ifstream in(std::string(VSTEXT_DETECT_CORPUS) + "/" + language + ".txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The language's sentences in the set (what it cannot encode left out),
// repeated to the head's size.
std::string Head(const char *language, const char *icuName) {
    std::string utf8 = Corpus(language);
    UErrorCode err = U_ZERO_ERROR;
    std::u16string units(utf8.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &err);
    UConverter *cnv = ucnv_open(icuName, &err);
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
    std::string bytes(utf8.size() * 4 + 16, '\0');
    int32_t n = ucnv_fromUChars(cnv, bytes.data(), static_cast<int32_t>(bytes.size()), units.data(), length, &err);
    ucnv_close(cnv);
    bytes.resize(U_SUCCESS(err) ? static_cast<size_t>(n) : 0);
    std::string head;
    while (!bytes.empty() && head.size() < vs_text::hostkit::kDetectionHeadSize) head += bytes;
    head.resize(std::min(head.size(), vs_text::hostkit::kDetectionHeadSize));
    return head;
}

void BM_Detect(benchmark::State &state, const char *language, const char *icuName) {
    std::string head = Head(language, icuName);
    for (auto _ : state) benchmark::DoNotOptimize(vs_text::hostkit::DetectHead(head, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(head.size()));
}

// 1 GiB: English at the start and every 64 MiB, holes between (read as
// zeros, which hold no 8-bit byte), and Greek in ISO-8859-7 at the end.
std::string LargeFile() {
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vstext-detect-bench-1g.txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return "";
    const std::string english = Head("en", "US-ASCII"), greek = Head("el", "ISO-8859-7").substr(0, 8192);
    const off_t size = off_t{1} << 30;
    bool ok = true;
    for (off_t at = 0; at + off_t(english.size()) < size - off_t(greek.size()); at += off_t{64} << 20)
        ok = ok && pwrite(fd, english.data(), english.size(), at) == ssize_t(english.size());
    ok = ok && pwrite(fd, greek.data(), greek.size(), size - off_t(greek.size())) == ssize_t(greek.size());
    close(fd);
    if (!ok) unlink(path.c_str());
    return ok ? path : "";
}

// The large file, open, its name removed: it is read through the open file
// for as long as the benchmark runs, and gone when it ends.  Null when it
// could not be made.
std::unique_ptr<vs_text::hostkit::FileIo> OpenLargeFile() {
    const std::string path = LargeFile();
    if (path.empty()) return nullptr;
    auto file = vs_text::hostkit::FileIo::Open(path);
    unlink(path.c_str());
    return file;
}

void BM_DetectLargeFile(benchmark::State &state) {
    static const std::unique_ptr<vs_text::hostkit::FileIo> file = OpenLargeFile();
    if (!file) {
        state.SkipWithError("cannot write the 1 GiB sparse file");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(vs_text::hostkit::DetectType(*file));
}

BENCHMARK(BM_DetectLargeFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, english_ascii, "en", "US-ASCII")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, german_windows1252, "de", "windows-1252")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, french_mac_roman, "fr", "macintosh")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, czech_iso8859_2, "cs", "ISO-8859-2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, russian_koi8r, "ru", "KOI8-R")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, japanese_shift_jis, "ja", "Shift_JIS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, chinese_big5, "zh_TW", "Big5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, russian_utf8, "ru", "UTF-8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, greek_utf16le, "el", "UTF-16LE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, german_ebcdic273, "de", "ibm-273")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, greek_iso8859_7, "el", "ISO-8859-7")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, turkish_windows1254, "tr", "windows-1254")->Unit(benchmark::kMillisecond);

}  // namespace
