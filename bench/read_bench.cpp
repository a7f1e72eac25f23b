/*
 * read_bench.cpp - throughput of VwStreamRead, as a host drives it.
 *
 * Each benchmark opens a stream over bytes in memory through the exported
 * entry points, installs output routines that do nothing (they answer 0 to
 * every break but 1 to the end of input, so one read runs to the end), and
 * measures whole reads.  Reported in input bytes per second.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "vs_text/vs_text_api.h"

namespace {

// ------------------------------------------------------------- the host

int32_t OnChar(uint32_t, uint32_t, uint32_t) { return 0; }
int32_t OnSpecial(uint32_t, uint32_t, uint32_t) { return 0; }
int32_t OnBreak(uint32_t type, uint32_t, uint32_t, uint32_t) {
    return type == VW_BREAK_END_OF_INPUT ? 1 : 0;
}
int32_t OnSection(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
int32_t OnTagBegin(uint32_t, uint32_t, const void *, uint32_t, uint32_t) { return 0; }
int32_t OnTagEnd(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
int32_t OnSetMode(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
// Fills the out parameter before returning, so the caller never reads an unset value; 0 is the
// answer for any id asked.
int32_t OnGetValue(uint32_t *out, uint32_t, uint32_t) {
    *out = 0;
    return 0;
}
int32_t OnControl(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// Erases the signature so that routines with different argument counts fit one setter. The
// compiler can no longer check them: each On function must keep exactly the parameters its VW_OUT
// slot is called with, or the call is undefined.
template <typename Fn>
VwRoutine R(Fn fn) {
    return reinterpret_cast<VwRoutine>(fn);
}

// Needed once per proc, before the first stream is opened; ReadWholeStream then reuses the same
// routines for all its iterations. The values 1 and 2 given to VwSetUser come back as the last two
// arguments of each output routine.
void InstallHost(TextProc *proc) {
    uint32_t handle = 0;
    VwLocalUp(1, &handle, proc);
    VwSetSoRtn(VW_OUT_CHAR, R(&OnChar), proc);
    VwSetSoRtn(VW_OUT_SPECIAL_CHAR, R(&OnSpecial), proc);
    VwSetSoRtn(VW_OUT_BREAK, R(&OnBreak), proc);
    VwSetSoRtn(VW_OUT_SECTION_TYPE, R(&OnSection), proc);
    VwSetSoRtn(VW_OUT_TAG_BEGIN, R(&OnTagBegin), proc);
    VwSetSoRtn(VW_OUT_TAG_END, R(&OnTagEnd), proc);
    VwSetSoRtn(VW_OUT_SET_MODE, R(&OnSetMode), proc);
    VwSetSoRtn(VW_OUT_GET_VALUE, R(&OnGetValue), proc);
    VwSetSoRtn(VW_OUT_CONTROL, R(&OnControl), proc);
    VwSetUser(1, 2, proc);
}

// ------------------------------------------------------------- the file

struct MemoryFile {
    IoObject io;  // first: the routines receive the object itself
    // Borrowed, not owned: the string must outlive the stream.
    const std::string *data;
    // Offset of the next byte to read. A seek may leave it past the end, which IoRead treats as
    // end of file.
    uint32_t pos;
};

// Valid only while io is the first member, since a pointer to the struct and one to its first
// member are then the same address.
MemoryFile *File(IoObject *io) { return reinterpret_cast<MemoryFile *>(io); }

int32_t IoClose(IoObject *) { return 0; }
// Copies what is left, up to count, and reports the end as success with zero bytes. With 100 bytes
// and pos 90, a request for 64 gives 10, and the next one gives 0.
int32_t IoRead(IoObject *io, void *buffer, uint32_t count, uint32_t *got) {
    MemoryFile *f = File(io);
    const uint32_t size = static_cast<uint32_t>(f->data->size());
    // The test against size comes first because the subtraction is unsigned: with pos past the end
    // it would wrap to a huge count.
    const uint32_t n = f->pos >= size ? 0 : std::min(count, size - f->pos);
    std::memcpy(buffer, f->data->data() + f->pos, n);
    f->pos += n;
    *got = n;
    return 0;
}
int32_t IoWrite(IoObject *, const void *, uint32_t, uint32_t *) { return -1; }
// Whence 2 counts back from the end, so offset 10 in 100 bytes gives position 90. Any other whence
// is taken as an absolute offset from the start.
int32_t IoSeek(IoObject *io, uint16_t whence, uint32_t offset) {
    MemoryFile *f = File(io);
    f->pos = whence == 2 ? static_cast<uint32_t>(f->data->size()) - offset : offset;
    return 0;
}
int32_t IoTell(IoObject *io, uint32_t *pos) {
    *pos = File(io)->pos;
    return 0;
}
int32_t IoGetInfo(IoObject *, uint32_t, void *) { return -1; }
int32_t IoOpen(IoObject **, uint32_t, void *, uint32_t) { return -1; }

// Opens, reads to the end, closes; once per iteration.
void ReadWholeStream(benchmark::State &state, const std::string &bytes, int32_t fileId) {
    // Allocation and setup stay outside the timed loop; opening, section, read and close are
    // inside it and count towards the result.
    TextProc *proc = VwAllocProc();
    InstallHost(proc);
    for (auto _ : state) {
        // Made afresh so that each pass starts at position 0, and alive until VwStreamClose has
        // returned. The initialisers follow the member order of IoObject, so their order matters.
        MemoryFile file{{IoClose, IoRead, IoWrite, IoSeek, IoTell, IoGetInfo, IoOpen}, &bytes, 0};
        FilterInfo info{0, 0};
        VwStreamOpen(&file.io, fileId, "bench.txt", &info, proc);
        VwStreamSection(nullptr, proc);
        benchmark::DoNotOptimize(VwStreamRead(nullptr, proc));
        VwStreamClose(nullptr, proc);
    }
    VwFreeProc(proc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

// ------------------------------------------------------------- the inputs

constexpr size_t kTargetSize = 4u << 20;

// Appends whole units only, so the result can run past size by less than one unit: a unit of 4 and
// a size of 10 give 12. The reserve covers that excess and avoids regrowth. The unit must not be
// empty, or the loop would never end.
std::string Repeat(const std::string &unit, size_t size) {
    std::string out;
    out.reserve(size + unit.size());
    while (out.size() < size) out += unit;
    return out;
}

// Built on first use and kept, as the other inputs are: the benchmark library may call a benchmark
// function several times, and a filtered run builds only the texts it needs.
const std::string &EightBitText() {
    static const std::string text = Repeat(
        "The quick brown fox jumps over the lazy dog, caf\xE9 na\xEFve \xA7 12.\r\n"
        "\tIndented line with a tab and some more words to make it longer.\r\n"
        "\r\n"
        "A paragraph line that is rather long, as prose in a plain text file often is, "
        "running well past eighty columns before it ends.\r\n",
        kTargetSize);
    return text;
}

std::string MailMessage() {
    std::string uu = "begin 644 photo.jpg\n";
    // In uuencoding the leading M stands for 45 bytes (77 - 32), which take 60 characters, so the
    // 40 lines carry 1800 bytes.
    for (int i = 0; i < 40; ++i) uu += "M" + std::string(60, '!') + "\n";
    // The backquote is a line of length zero, which closes the data before the end line.
    uu += "`\nend\n";
    std::string b64;
    // 76 characters are 19 groups of four, or 57 bytes, so no line needs padding and the 40 lines
    // decode to 2280 bytes.
    for (int i = 0; i < 40; ++i) b64 += std::string(76, 'Q') + "\n";
    // The uuencoded block follows the closing boundary, outside every MIME part. The blank line at
    // the very end separates this message from the From: header of the next copy.
    return "From: someone@example.com\n"
           "Subject: a message with attachments\n"
           "Date: Mon, 1 Jan 2024 10:00:00 +0000\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"XX\"\n"
           "\n"
           "This is a multi-part message in MIME format.\n"
           "--XX\n"
           "Content-Type: text/plain\n"
           "Content-Transfer-Encoding: quoted-printable\n"
           "\n"
           "Hello, here is the file you asked for. Caf=E9 au lait =3D nice.=\n"
           " More text of the body follows on this line.\n"
           "--XX\n"
           "Content-Type: application/pdf; name=\"report.pdf\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           b64 +
           "--XX--\n"
           "\n" +
           uu + "Regards\n\n";
}

const std::string &MailText() {
    static const std::string text = Repeat(MailMessage(), kTargetSize);
    return text;
}

const std::string &Utf16Text() {
    static const std::string text = [] {
        std::string unit;
        // Low byte first, then zero: UTF-16LE for ASCII characters.
        for (char c : std::string("The quick brown fox jumps over the lazy dog.\r\n\tSecond line.\r\n"))
            unit += std::string{c, '\0'};
        // The explicit length is needed because the literal holds zero bytes, at the first of
        // which a plain C string would stop. The units are U+00E9, U+2020, CR and LF.
        unit += std::string("\xE9\x00\x20\x20\x0D\x00\x0A\x00", 8);
        // The byte order mark stays outside Repeat, so it appears once, at the start.
        return "\xFF\xFE" + Repeat(unit, kTargetSize);
    }();
    return text;
}

const std::string &EbcdicText() {
    // "The quick brown fox" and friends in code page 37, lines ended by NL.
    static const std::string text = Repeat(
        "\xE3\x88\x85\x40\x98\xA4\x89\x83\x92\x40\x82\x99\x96\xA6\x95\x40\x86\x96\xA7\x40"
        "\x91\xA4\x94\x97\xA2\x40\x96\xA5\x85\x99\x40\xA3\x88\x85\x40\x93\x81\xA8\xA8\x40"
        "\x84\x96\x87\x4B\x15\x05\xC1\xC2\xC3\x40\xF1\xF2\xF3\x15",
        kTargetSize);
    return text;
}

// A sparse or zero-filled file: nothing but zero bytes, which the line
// scanner drops.
const std::string &ZeroBytes() {
    static const std::string bytes(kTargetSize, '\0');
    return bytes;
}

// Text whose lines are padded with zeros to fixed records, and holes of
// zeros between its blocks, as in a preallocated log or a disk image.
const std::string &TextWithZeroRuns() {
    // Each line is padded to 128 bytes, so three records take 384; 3712 zeros then fill the unit
    // to 4096. The target size is exactly 1024 such units.
    static const std::string text = [] {
        std::string unit;
        for (const char *line : {"2024-01-01 10:00:00 service started\n", "request served in 12 ms\n",
                                 "caf\xE9 na\xEFve \xA7 12, the last line of a block\n"}) {
            std::string record(line);
            // Would cut a longer line short, so any line added here must stay within 128 bytes.
            record.resize(128, '\0');
            unit += record;
        }
        unit += std::string(4096 - unit.size(), '\0');
        return Repeat(unit, kTargetSize);
    }();
    return text;
}

void BM_Read8BitText(benchmark::State &state) {
    ReadWholeStream(state, EightBitText(), VW_TYPE_ANSI_8BIT);
}
// Reads the same bytes as BM_Read8BitText, so the two results differ only by the file type passed.
void BM_Read7BitText(benchmark::State &state) {
    ReadWholeStream(state, EightBitText(), VW_TYPE_ASCII_7BIT);
}
void BM_ReadZeroBytes(benchmark::State &state) {
    ReadWholeStream(state, ZeroBytes(), VW_TYPE_ANSI_8BIT);
}
void BM_ReadTextWithZeroRuns(benchmark::State &state) {
    ReadWholeStream(state, TextWithZeroRuns(), VW_TYPE_ANSI_8BIT);
}
void BM_ReadMailWithEncodedBlocks(benchmark::State &state) {
    ReadWholeStream(state, MailText(), VW_TYPE_TEXT_MAIL);
}
void BM_ReadUtf16Text(benchmark::State &state) {
    ReadWholeStream(state, Utf16Text(), VW_TYPE_UNICODE);
}
void BM_ReadEbcdicText(benchmark::State &state) {
    ReadWholeStream(state, EbcdicText(), VW_TYPE_EBCDIC_37);
}

BENCHMARK(BM_Read8BitText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read7BitText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadZeroBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextWithZeroRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMailWithEncodedBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf16Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEbcdicText)->Unit(benchmark::kMillisecond);

}  // namespace
