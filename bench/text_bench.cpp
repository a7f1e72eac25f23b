/*
 * text_bench.cpp - throughput of the text path a host sees: the filter, the
 * document's direct character routine and the collector's UTF-8 buffer, as
 * `vstext text` drives them, with the output discarded.
 *
 * Each input is prose of the kind that stresses one direct routine: UTF-16LE
 * with accented letters and punctuation among ASCII (units of one, two and
 * three UTF-8 bytes mixed), Shift-JIS with ASCII words among the pairs
 * (single bytes and pairs alternate), windows-1252, and UTF-8.  The file is
 * written once to a temporary folder and read whole per iteration.  With
 * VS_TEXT_BENCH_INPUTS set to a folder of bench/make_inputs.sh, the first
 * 8 MiB of its text-utf16.txt, text-sjis.txt, text-1252.txt and
 * text-utf8.txt are read instead.  Reported in input bytes per second.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vs_text/hostkit/document.h"
#include "vs_text/hostkit/file_io.h"
#include "vs_text/hostkit/library.h"
#include "vs_text/hostkit/text_collector.h"
#include "vs_text/vs_text_api.h"

namespace {

using namespace vs_text::hostkit;

constexpr size_t kTargetSize = 8u << 20;

const FilterLibrary &Library() {
    static std::unique_ptr<FilterLibrary> lib = [] {
        LibraryOptions options;
        options.path = VS_TEXT_BENCH_FILTER;
        return FilterLibrary::Load(options);
    }();
    return *lib;
}

class DiscardSink : public TextSink {
public:
    bool write(std::string_view utf8) override {
        benchmark::DoNotOptimize(utf8.data());
        return true;
    }
};

// A file in a temporary folder, removed at the end of the process.
class TempFile {
public:
    explicit TempFile(const std::string &bytes) {
        char name[] = "/tmp/vs_text_text_bench_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        ::close(fd);
        path_ = name;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Words in the shape of make_inputs.sh's prose: lines of one to sixteen
// words from a fixed list, the choice made by a fixed sequence.
std::string Prose(const std::vector<std::string> &words, const std::string &space, const std::string &newline,
                  size_t size) {
    std::string out;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    while (out.size() < size) {
        const unsigned n = 1 + next() % 16;
        for (unsigned i = 0; i < n; ++i) {
            if (i > 0) out += space;
            out += words[next() % words.size()];
        }
        out += newline;
    }
    return out;
}

std::string Utf16Le(const std::u16string &text) {
    std::string out;
    for (char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

const std::string &Utf16Prose() {
    static const std::string text = [] {
        const std::vector<std::u16string> words = {u"the", u"of", u"and", u"brûlée", u"Straße", u"naïve", u"über",
                                                   u"señor", u"crème", u"–", u"“quoted”", u"5 €", u"½", u"Åsa",
                                                   u"façade", u"mañana", u"is", u"(see)", u"for", u"with"};
        std::string out = "\xFF\xFE";
        std::vector<std::string> encoded;
        for (const auto &w : words) encoded.push_back(Utf16Le(w));
        out += Prose(encoded, Utf16Le(u" "), Utf16Le(u"\n"), kTargetSize);
        return out;
    }();
    return text;
}

const std::string &ShiftJisProse() {
    // 日本語 の は を に が で 会議 資料 東京 大阪 文書 メール テキスト カタカナ 漢字 年 月 日, ABC, 2024.
    static const std::string text = Prose(
        {"\x93\xFA\x96\x7B\x8C\xEA", "\x82\xCC", "\x82\xCD", "\x82\xF0", "\x82\xC9", "\x82\xAA", "\x82\xC5",
         "\x89\xEF\x8B\x63", "\x8E\x91\x97\xBF", "\x93\x8C\x8B\x9E", "\x91\xE5\x8D\xE3", "\x95\xB6\x8F\x91",
         "\x83\x81\x81\x5B\x83\x8B", "\x83\x65\x83\x4C\x83\x58\x83\x67", "\x83\x4A\x83\x5E\x83\x4A\x83\x69",
         "\x8A\xBF\x8E\x9A", "\x94\x4E", "\x8C\x8E", "\x93\xFA", "ABC", "2024", "\x81\x41"},
        " ", "\n", kTargetSize);
    return text;
}

const std::string &Windows1252Prose() {
    static const std::string text = Prose({"the", "of", "and", "br\xFBl\xE9" "e", "Stra\xDF" "e", "na\xEFve",
                                           "\x96", "\x93quoted\x94", "5 \x80", "is", "for", "with", "that"},
                                          " ", "\n", kTargetSize);
    return text;
}

const std::string &Utf8Prose() {
    static const std::string text = Prose({"the", "of", "and", "brûlée", "Straße", "naïve", "–", "“quoted”",
                                           "5 €", "is", "for", "with", "that"},
                                          " ", "\n", kTargetSize);
    return text;
}

// The first kTargetSize bytes of the make_inputs.sh file of that name, or
// the generated text when VS_TEXT_BENCH_INPUTS is not set.
std::string Input(const char *name, const std::string &generated) {
    const char *folder = std::getenv("VS_TEXT_BENCH_INPUTS");
    if (folder == nullptr || *folder == 0) return generated;
    std::string bytes(kTargetSize, '\0');
    FILE *f = std::fopen((std::string(folder) + "/" + name).c_str(), "rb");
    if (f == nullptr) std::abort();
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

void CollectText(benchmark::State &state, const std::string &bytes, int fileId) {
    TempFile file(bytes);
    DiscardSink sink;
    for (auto _ : state) {
        auto io = FileIo::Open(file.path());
        TextCollector collector(&sink);
        Document doc(Library(), io->io(), fileId, file.path(), collector);
        collector.start(doc.charSet());
        doc.readToEnd();
        collector.finish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_TextUtf16Le(benchmark::State &state) {
    CollectText(state, Input("text-utf16.txt", Utf16Prose()), VW_TYPE_UNICODE);
}
void BM_TextShiftJis(benchmark::State &state) {
    CollectText(state, Input("text-sjis.txt", ShiftJisProse()), VW_TYPE_SHIFT_JIS);
}
void BM_TextWindows1252(benchmark::State &state) {
    CollectText(state, Input("text-1252.txt", Windows1252Prose()), VW_TYPE_ANSI_8BIT);
}
void BM_TextUtf8(benchmark::State &state) { CollectText(state, Input("text-utf8.txt", Utf8Prose()), VW_TYPE_UTF8); }

BENCHMARK(BM_TextUtf16Le)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextWindows1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextUtf8)->Unit(benchmark::kMillisecond);

}  // namespace
