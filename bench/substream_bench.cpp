/*
 * substream_bench.cpp - throughput of an embedded file read as a sub-stream.
 *
 * A mail carrying a few megabytes of random data, uuencoded or as a base64
 * MIME part, is read once by a host (the test kit's Session) to get the
 * marker's position and flags word.  Each iteration then opens the block
 * with VwDoSpecial, reads it to its end through UueRead in 64 KiB reads and
 * closes it.  Reported in decoded bytes per second.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "encoders.h"
#include "session.h"
#include "vs_text/vs_text_api.h"

namespace {

constexpr uint32_t kReadSize = 64 * 1024;
constexpr size_t kAttachmentBytes = 4 * 1024 * 1024;

void ReadAttachment(benchmark::State &state, vstest::Wrapping wrapping) {
    const std::string data = vstest::RandomBytes(kAttachmentBytes, 1);
    vstest::MemoryFolder folder;
    folder.Add("mail.txt", vstest::EncodedMail(wrapping, data, "data.bin").text);
    vstest::Session session(folder, "mail.txt", VW_TYPE_TEXT_MAIL);
    session.ReadAll();
    uint32_t start = 0, flags = 0;
    for (const auto &c : session.host.calls)
        if (c.routine == VW_OUT_CONTROL && c.args[0] == VW_CONTROL_BLOCK_START) {
            start = c.args[2];
            flags = c.args[3];
        }

    std::vector<char> buffer(kReadSize);
    size_t decoded = 0;
    for (auto _ : state) {
        IoObject *io = nullptr;
        VwDoSpecial(0, start, &io, flags, 0, 0, session.proc);
        if (io == nullptr) {
            state.SkipWithError("VwDoSpecial failed");
            break;
        }
        size_t total = 0;
        for (uint32_t got = 1; got != 0;) {
            UueRead(io, buffer.data(), kReadSize, &got);
            total += got;
        }
        UueClose(io);
        if (total != data.size()) {
            state.SkipWithError("decoded size differs from the original");
            break;
        }
        decoded += total;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(decoded));
}

void BM_UueReadUuencoded(benchmark::State &state) {
    ReadAttachment(state, vstest::Wrapping::Uuencode);
}
void BM_UueReadBase64(benchmark::State &state) {
    ReadAttachment(state, vstest::Wrapping::Base64Boundary);
}

BENCHMARK(BM_UueReadUuencoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UueReadBase64)->Unit(benchmark::kMillisecond);

}  // namespace
